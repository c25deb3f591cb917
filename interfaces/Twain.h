// Our own definitions of the TWAIN 2.2 interface between an application (or a source manager) and
// a data source: the scalar types, the records with the standard's layouts, the triplet, return,
// condition, item-type, container and capability values, and the two entry points. Only what the
// button adapter and the test data source use is here.
//
// Packing: every record is packed to two bytes, as the standard lays the records out on Windows
// (also for 64-bit builds). On this 64-bit build pointers and handles stay 8 bytes wide, so the
// records that hold one (TW_CAPABILITY, TW_USERINTERFACE, TW_EVENT, TW_MEMORY, TW_IMAGEMEMXFER,
// TW_INFO, TW_ENTRYPOINT, TW_CALLBACK) are larger than on 32-bit Windows; TW_ENTRYPOINT is 44 bytes
// here, not 24, and its Size field carries sizeof(TW_ENTRYPOINT). Records without pointers keep
// their 32-bit sizes (TW_IDENTITY 156, TW_IMAGEINFO 42).
//
// Variable-length records (TW_ARRAY, TW_ENUMERATION, TW_EXTIMAGEINFO, TW_GRAYRESPONSE, ...) end in
// a one-element array as in the standard; a block that holds n items is allocated larger. The
// members of packed records may sit at odd addresses: copy them out instead of binding references.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- scalar types ------------------------------------------------------------------------------

using TW_INT8 = std::int8_t;
using TW_INT16 = std::int16_t;
using TW_INT32 = std::int32_t;
using TW_UINT8 = std::uint8_t;
using TW_UINT16 = std::uint16_t;
using TW_UINT32 = std::uint32_t;
using TW_BOOL = std::uint16_t;
using TW_UINTPTR = std::uintptr_t;
using TW_HANDLE = void*;
using TW_MEMREF = void*;

// Text fields hold their length plus room for a terminator, rounded to an even size.
using TW_STR32 = char[34];
using TW_STR64 = char[66];
using TW_STR128 = char[130];
using TW_STR255 = char[256];

#pragma pack(push, 2)

// ---- records -----------------------------------------------------------------------------------

struct TW_FIX32 {
    // The value is Whole + Frac / 65536, with Frac counted upward even for negative numbers: 1.5
    // is {1, 32768} and -1.5 is {-2, 32768}.
    TW_INT16 Whole;
    TW_UINT16 Frac;
};

// Right and Bottom are edge positions, not a width and a height, so a width is Right minus Left.
// The numbers are in the unit that ICAP_UNITS selects.
struct TW_FRAME {
    TW_FIX32 Left;
    TW_FIX32 Top;
    TW_FIX32 Right;
    TW_FIX32 Bottom;
};

// Four 16-bit numbers and the 34-byte text make 42 bytes, which TW_IDENTITY embeds in the middle
// of its own layout.
struct TW_VERSION {
    TW_UINT16 MajorNum;
    TW_UINT16 MinorNum;
    TW_UINT16 Language;
    TW_UINT16 Country;
    TW_STR32 Info;
};

// The two-byte packing matters here. Version ends at byte 46 and the protocol pair at 50, so
// SupportedGroups starts at 50, where natural alignment would move it to 52 and shift the names
// behind it.
struct TW_IDENTITY {
    TW_UINT32 Id;
    TW_VERSION Version;
    TW_UINT16 ProtocolMajor;
    TW_UINT16 ProtocolMinor;
    // A bit set: the DG_ groups in the low bits and the DF_ flags in the high ones. A data source
    // with control, image and DF_DS2 holds 0x40000003.
    TW_UINT32 SupportedGroups;
    TW_STR32 Manufacturer;
    TW_STR32 ProductFamily;
    TW_STR32 ProductName;
};

// ConType tells which container record hContainer leads to (TWON_ONEVALUE for TW_ONEVALUE, and so
// on). The container sits behind a memory handle, so it has to be locked before it is read. Check
// ConType before choosing the record to read it as.
struct TW_CAPABILITY {
    TW_UINT16 Cap;
    TW_UINT16 ConType;
    TW_HANDLE hContainer;
};

// Item starts at byte 2 and is four bytes wide, so only types whose TWItemSize is at most 4 fit in
// it. A TWTY_FIX32 value travels as the raw bytes of a TW_FIX32, not as a converted integer.
struct TW_ONEVALUE {
    TW_UINT16 ItemType;
    TW_UINT32 Item;
};

// A block for n items takes offsetof(TW_ARRAY, ItemList) + n * TWItemSize(ItemType) bytes: ten
// TWTY_UINT16 items need 6 + 20 = 26. sizeof(TW_ARRAY) is 8, because it includes the one-element
// tail and a padding byte, so it is the wrong base for this sum.
struct TW_ARRAY {
    TW_UINT16 ItemType;
    TW_UINT32 NumItems;
    TW_UINT8 ItemList[1];
};

// CurrentIndex and DefaultIndex are zero-based positions in ItemList, not values, and must stay
// below NumItems. The items start at byte 14, so three TWTY_UINT32 items need 14 + 12 = 26 bytes.
struct TW_ENUMERATION {
    TW_UINT16 ItemType;
    TW_UINT32 NumItems;
    TW_UINT32 CurrentIndex;
    TW_UINT32 DefaultIndex;
    TW_UINT8 ItemList[1];
};

// Each of the five values takes a full 32-bit slot whatever ItemType says, so the size does not
// vary. For TWTY_FIX32 a slot holds the bytes of a TW_FIX32; plain integer arithmetic on it would
// mix up Whole and Frac.
struct TW_RANGE {
    TW_UINT16 ItemType;
    TW_UINT32 MinValue;
    TW_UINT32 MaxValue;
    TW_UINT32 StepSize;
    TW_UINT32 DefaultValue;
    TW_UINT32 CurrentValue;
};

// The two flags fill four bytes and the window handle follows directly at byte 4, which gives 12
// bytes instead of the 16 of natural alignment.
struct TW_USERINTERFACE {
    TW_BOOL ShowUI;
    TW_BOOL ModalUI;
    TW_HANDLE hParent;
};

struct TW_PENDINGXFERS {
    // The number of transfers still to come. 0xFFFF means that more are waiting but the number is
    // not known, as with a document feeder; 0 ends the transfer loop.
    TW_UINT16 Count;
    union {
        // Both names refer to the same four bytes at offset 2, so writing one changes the other.
        TW_UINT32 EOJ;
        TW_UINT32 Reserved;
    };
};

// Carries the TWCC_ condition that explains an earlier failure; the operation itself returns only
// a TWRC_ code.
struct TW_STATUS {
    TW_UINT16 ConditionCode;
    union {
        TW_UINT16 Data;
        TW_UINT16 Reserved;
    };
};

// On Windows pEvent points to the application's window message. The data source answers in
// TWMessage, for example with MSG_XFERREADY, or with MSG_NULL when it has nothing to report.
struct TW_EVENT {
    TW_MEMREF pEvent;
    TW_UINT16 TWMessage;
};

// SamplesPerPixel tells how many entries of BitsPerSample count; the array keeps its eight slots
// in any case. A 24-bit colour image has 3 samples of 8 bits each and BitsPerPixel 24.
struct TW_IMAGEINFO {
    TW_FIX32 XResolution;
    TW_FIX32 YResolution;
    TW_INT32 ImageWidth;
    // Signed because -1 stands for a length that is not known before the page has been scanned.
    TW_INT32 ImageLength;
    TW_INT16 SamplesPerPixel;
    TW_INT16 BitsPerSample[8];
    TW_INT16 BitsPerPixel;
    TW_BOOL Planar;
    TW_INT16 PixelType;
    TW_UINT16 Compression;
};

struct TW_IMAGELAYOUT {
    TW_FRAME Frame;
    TW_UINT32 DocumentNumber;
    TW_UINT32 PageNumber;
    TW_UINT32 FrameNumber;
};

// The application picks its buffer size between MinBufSize and MaxBufSize, ideally Preferred,
// before it starts a memory transfer.
struct TW_SETUPMEMXFER {
    TW_UINT32 MinBufSize;
    TW_UINT32 MaxBufSize;
    TW_UINT32 Preferred;
};

// Flags joins one owner bit with one bit for the kind of TheMem. A buffer that the application
// owns and passes by pointer has TWMF_APPOWNS | TWMF_POINTER = 0x0009.
struct TW_MEMORY {
    TW_UINT32 Flags;
    TW_UINT32 Length;
    TW_MEMREF TheMem;
};

// Describes one strip or tile of the image, placed by XOffset and YOffset. Step through the rows
// by BytesPerRow, which may include padding, and not by a width worked out from Columns. The size,
// 26 + 16 = 42, equals that of TW_IMAGEINFO, so a size check cannot tell the two apart.
struct TW_IMAGEMEMXFER {
    TW_UINT16 Compression;
    TW_UINT32 BytesPerRow;
    TW_UINT32 Columns;
    TW_UINT32 Rows;
    TW_UINT32 XOffset;
    TW_UINT32 YOffset;
    TW_UINT32 BytesWritten;
    TW_MEMORY Memory;
};

// One entry of extended image information. Item holds the value itself when it fits, else a
// handle to it; ReturnCode is TWRC_SUCCESS, TWRC_INFONOTSUPPORTED or TWRC_DATANOTAVAILABLE.
struct TW_INFO {
    // One of the TWEI_ values. The asker fills it in and the data source completes the rest of the
    // entry.
    TW_UINT16 InfoID;
    TW_UINT16 ItemType;
    TW_UINT16 NumItems;
    union {
        TW_UINT16 ReturnCode;
        TW_UINT16 CondCode;
    };
    // Check ReturnCode before using this. With 8 bytes of room, two TWTY_UINT32 items fit, while
    // three need 12 bytes and come through a handle.
    TW_UINTPTR Item;
};

// A request for n entries takes 4 + n * sizeof(TW_INFO) bytes, so five entries need 4 + 80 = 84.
// NumInfos must match what was allocated, as it is the only bound on Info.
struct TW_EXTIMAGEINFO {
    TW_UINT32 NumInfos;
    TW_INFO Info[1];
};

struct TW_ELEMENT8 {
    TW_UINT8 Index;
    TW_UINT8 Channel1;
    TW_UINT8 Channel2;
    TW_UINT8 Channel3;
};

// A grey response has one element per input level (2^bit depth); Channel1 carries it.
struct TW_GRAYRESPONSE {
    // The record carries no count, so the length has to come from the bit depth: 8 bits give 256
    // elements, or 1024 bytes.
    TW_ELEMENT8 Response[1];
};

// Has the same layout as TW_GRAYRESPONSE, but uses all three channels of an element. Only the data
// argument type of the call tells the two apart.
struct TW_RGBRESPONSE {
    TW_ELEMENT8 Response[1];
};

struct TW_CALLBACK {
    TW_MEMREF CallBackProc;
    // 32 bits wide, so a 64-bit pointer does not fit; TW_CALLBACK2 has a pointer-wide field for
    // that.
    TW_UINT32 RefCon;
    TW_INT16 Message;
};

// The wider RefCon moves Message from byte 12 to byte 16, so this record and TW_CALLBACK cannot
// stand in for each other. Pair it with DAT_CALLBACK2.
struct TW_CALLBACK2 {
    TW_MEMREF CallBackProc;
    TW_UINTPTR RefCon;
    TW_INT16 Message;
};

// ---- entry points ------------------------------------------------------------------------------

using pTW_IDENTITY = TW_IDENTITY*;

// The source manager's entry, called by a data source (to signal a ready transfer, ...).
using DSMENTRYPROC = TW_UINT16 (*)(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 dg, TW_UINT16 dat,
                                   TW_UINT16 msg, TW_MEMREF pData);
// A data source's exported entry "DS_Entry", called by the application or its source manager.
using DSENTRYPROC = TW_UINT16 (*)(pTW_IDENTITY pOrigin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                  TW_MEMREF pData);
using DSM_MEMALLOCATE = TW_HANDLE (*)(TW_UINT32 size);
using DSM_MEMFREE = void (*)(TW_HANDLE handle);
using DSM_MEMLOCK = TW_MEMREF (*)(TW_HANDLE handle);
using DSM_MEMUNLOCK = void (*)(TW_HANDLE handle);

// Gives both sides one set of memory functions, so a handle that one side allocates can be locked
// and freed by the other. Lock a handle to get a pointer, unlock it when done, and free it with
// the DSM_MemFree of the same table.
struct TW_ENTRYPOINT {
    // With two-byte packing the first function pointer follows at byte 4 without a gap, hence 4 +
    // 5 * 8 = 44.
    TW_UINT32 Size;
    DSMENTRYPROC DSM_Entry;
    DSM_MEMALLOCATE DSM_MemAllocate;
    DSM_MEMFREE DSM_MemFree;
    DSM_MEMLOCK DSM_MemLock;
    DSM_MEMUNLOCK DSM_MemUnlock;
};

#pragma pack(pop)

// Layouts that peers rely on.
static_assert(sizeof(TW_FIX32) == 4);
static_assert(sizeof(TW_FRAME) == 16);
static_assert(sizeof(TW_VERSION) == 42);
static_assert(sizeof(TW_IDENTITY) == 156);
static_assert(sizeof(TW_ONEVALUE) == 6);
// The variable-length records are checked by the offset of their list, since that is the base of
// the allocation sum; their sizeof includes the tail element.
static_assert(offsetof(TW_ARRAY, ItemList) == 6);
static_assert(offsetof(TW_ENUMERATION, ItemList) == 14);
static_assert(sizeof(TW_RANGE) == 22);
static_assert(sizeof(TW_PENDINGXFERS) == 6);
static_assert(sizeof(TW_STATUS) == 4);
static_assert(sizeof(TW_IMAGEINFO) == 42);
static_assert(sizeof(TW_IMAGELAYOUT) == 28);
static_assert(sizeof(TW_SETUPMEMXFER) == 12);
static_assert(sizeof(TW_ELEMENT8) == 4);
// Stands ahead of the checks on pointer-holding records so that a 32-bit build gets a message that
// names the cause.
static_assert(sizeof(void*) == 8, "the pointer-holding layouts below are those of a 64-bit build");
static_assert(sizeof(TW_CAPABILITY) == 12);
static_assert(sizeof(TW_USERINTERFACE) == 12);
static_assert(sizeof(TW_EVENT) == 10);
static_assert(sizeof(TW_MEMORY) == 16);
static_assert(sizeof(TW_IMAGEMEMXFER) == 42);
static_assert(sizeof(TW_INFO) == 16);
static_assert(offsetof(TW_EXTIMAGEINFO, Info) == 4);
static_assert(sizeof(TW_CALLBACK) == 14);
static_assert(sizeof(TW_CALLBACK2) == 18);
static_assert(sizeof(TW_ENTRYPOINT) == 44);

// ---- protocol, groups, languages ---------------------------------------------------------------

inline constexpr TW_UINT16 TWON_PROTOCOLMAJOR = 2;
// Goes with the major number into ProtocolMajor and ProtocolMinor of TW_IDENTITY.
inline constexpr TW_UINT16 TWON_PROTOCOLMINOR = 2;

// Single bits, so they can be combined in SupportedGroups, while the dg argument of a call names
// one group.
inline constexpr TW_UINT32 DG_CONTROL = 0x0001;
inline constexpr TW_UINT32 DG_IMAGE = 0x0002;
inline constexpr TW_UINT32 DG_AUDIO = 0x0004;
// These flags share SupportedGroups with the groups and announce TWAIN 2 support by the source
// manager, the application and the data source in turn. Mask them out before treating the field as
// a list of groups.
inline constexpr TW_UINT32 DF_DSM2 = 0x10000000;
inline constexpr TW_UINT32 DF_APP2 = 0x20000000;
inline constexpr TW_UINT32 DF_DS2 = 0x40000000;

inline constexpr TW_UINT16 TWLG_ENGLISH_USA = 13;
inline constexpr TW_UINT16 TWCY_USA = 1;

// ---- data argument types -----------------------------------------------------------------------

inline constexpr TW_UINT16 DAT_NULL = 0x0000;
// The value decides which record pData points to, and the compiler cannot check it because pData
// is an untyped pointer. DAT_CAPABILITY, for instance, requires a TW_CAPABILITY.
inline constexpr TW_UINT16 DAT_CAPABILITY = 0x0001;
inline constexpr TW_UINT16 DAT_EVENT = 0x0002;
inline constexpr TW_UINT16 DAT_IDENTITY = 0x0003;
inline constexpr TW_UINT16 DAT_PARENT = 0x0004;
inline constexpr TW_UINT16 DAT_PENDINGXFERS = 0x0005;
inline constexpr TW_UINT16 DAT_SETUPMEMXFER = 0x0006;
inline constexpr TW_UINT16 DAT_SETUPFILEXFER = 0x0007;
inline constexpr TW_UINT16 DAT_STATUS = 0x0008;
inline constexpr TW_UINT16 DAT_USERINTERFACE = 0x0009;
inline constexpr TW_UINT16 DAT_XFERGROUP = 0x000A;
inline constexpr TW_UINT16 DAT_CUSTOMDSDATA = 0x000C;
inline constexpr TW_UINT16 DAT_CALLBACK = 0x0010;
inline constexpr TW_UINT16 DAT_CALLBACK2 = 0x0012;
inline constexpr TW_UINT16 DAT_IMAGEINFO = 0x0101;
inline constexpr TW_UINT16 DAT_IMAGELAYOUT = 0x0102;
inline constexpr TW_UINT16 DAT_IMAGEMEMXFER = 0x0103;
inline constexpr TW_UINT16 DAT_IMAGENATIVEXFER = 0x0104;
inline constexpr TW_UINT16 DAT_IMAGEFILEXFER = 0x0105;
inline constexpr TW_UINT16 DAT_GRAYRESPONSE = 0x0107;
inline constexpr TW_UINT16 DAT_RGBRESPONSE = 0x0108;
inline constexpr TW_UINT16 DAT_EXTIMAGEINFO = 0x010B;
inline constexpr TW_UINT16 DAT_ENTRYPOINT = 0x0403;
// Values from here up are left for vendors' own data types.
inline constexpr TW_UINT16 DAT_CUSTOMBASE = 0x8000;

// ---- messages ----------------------------------------------------------------------------------

inline constexpr TW_UINT16 MSG_NULL = 0x0000;
// A message has a meaning only together with its data argument type. Both are TW_UINT16 and the
// ranges overlap (MSG_XFERREADY and DAT_IMAGEINFO are both 0x0101), so swapped arguments still
// compile.
inline constexpr TW_UINT16 MSG_GET = 0x0001;
inline constexpr TW_UINT16 MSG_GETCURRENT = 0x0002;
inline constexpr TW_UINT16 MSG_GETDEFAULT = 0x0003;
inline constexpr TW_UINT16 MSG_GETFIRST = 0x0004;
inline constexpr TW_UINT16 MSG_GETNEXT = 0x0005;
inline constexpr TW_UINT16 MSG_SET = 0x0006;
inline constexpr TW_UINT16 MSG_RESET = 0x0007;
inline constexpr TW_UINT16 MSG_QUERYSUPPORT = 0x0008;
// Runs the other way from most messages: the data source sends it to the application to say that
// images can be fetched.
inline constexpr TW_UINT16 MSG_XFERREADY = 0x0101;
inline constexpr TW_UINT16 MSG_CLOSEDSREQ = 0x0102;
inline constexpr TW_UINT16 MSG_CLOSEDSOK = 0x0103;
inline constexpr TW_UINT16 MSG_DEVICEEVENT = 0x0104;
inline constexpr TW_UINT16 MSG_OPENDSM = 0x0301;
inline constexpr TW_UINT16 MSG_CLOSEDSM = 0x0302;
// Opening nests: the source manager first, then the data source, then enabling. Closing goes back
// in the reverse order.
inline constexpr TW_UINT16 MSG_OPENDS = 0x0401;
inline constexpr TW_UINT16 MSG_CLOSEDS = 0x0402;
inline constexpr TW_UINT16 MSG_USERSELECT = 0x0403;
// Disable has the lower number, 0x0501, and enable 0x0502, the opposite of the open and close
// pairs.
inline constexpr TW_UINT16 MSG_DISABLEDS = 0x0501;
inline constexpr TW_UINT16 MSG_ENABLEDS = 0x0502;
inline constexpr TW_UINT16 MSG_ENABLEDSUIONLY = 0x0503;
inline constexpr TW_UINT16 MSG_PROCESSEVENT = 0x0601;
// Sent with DAT_PENDINGXFERS after each image; the Count that comes back tells whether to go on.
// MSG_RESET with the same type drops the images still waiting.
inline constexpr TW_UINT16 MSG_ENDXFER = 0x0701;
inline constexpr TW_UINT16 MSG_STOPFEEDER = 0x0702;
inline constexpr TW_UINT16 MSG_REGISTER_CALLBACK = 0x0902;
inline constexpr TW_UINT16 MSG_INVOKE_CALLBACK = 0x0903;
inline constexpr TW_UINT16 MSG_RESETALL = 0x0A01;
inline constexpr TW_UINT16 MSG_CUSTOMBASE = 0x8000;

// ---- return codes ------------------------------------------------------------------------------

inline constexpr TW_UINT16 TWRC_SUCCESS = 0;
// The reason is not in the return code; it is asked for separately with DAT_STATUS.
inline constexpr TW_UINT16 TWRC_FAILURE = 1;
// Not a plain failure: for a capability it means that the value was accepted with a change, so the
// caller should read back what is in force.
inline constexpr TW_UINT16 TWRC_CHECKSTATUS = 2;
inline constexpr TW_UINT16 TWRC_CANCEL = 3;
// This and TWRC_NOTDSEVENT are both ordinary answers to MSG_PROCESSEVENT, so a test for anything
// other than TWRC_SUCCESS would mistake them for errors.
inline constexpr TW_UINT16 TWRC_DSEVENT = 4;
inline constexpr TW_UINT16 TWRC_NOTDSEVENT = 5;
// The success code of a finished image. In a memory transfer TWRC_SUCCESS means that more strips
// follow, and this value marks the last one.
inline constexpr TW_UINT16 TWRC_XFERDONE = 6;
inline constexpr TW_UINT16 TWRC_ENDOFLIST = 7;
inline constexpr TW_UINT16 TWRC_INFONOTSUPPORTED = 8;
inline constexpr TW_UINT16 TWRC_DATANOTAVAILABLE = 9;
inline constexpr TW_UINT16 TWRC_BUSY = 10;
inline constexpr TW_UINT16 TWRC_SCANNERLOCKED = 11;

// ---- condition codes ---------------------------------------------------------------------------

inline constexpr TW_UINT16 TWCC_SUCCESS = 0;
inline constexpr TW_UINT16 TWCC_BUMMER = 1;
inline constexpr TW_UINT16 TWCC_LOWMEMORY = 2;
inline constexpr TW_UINT16 TWCC_NODS = 3;
inline constexpr TW_UINT16 TWCC_MAXCONNECTIONS = 4;
inline constexpr TW_UINT16 TWCC_OPERATIONERROR = 5;
inline constexpr TW_UINT16 TWCC_BADCAP = 6;
inline constexpr TW_UINT16 TWCC_BADPROTOCOL = 9;
inline constexpr TW_UINT16 TWCC_BADVALUE = 10;
inline constexpr TW_UINT16 TWCC_SEQERROR = 11;
inline constexpr TW_UINT16 TWCC_BADDEST = 12;
// Four conditions concern capabilities: TWCC_BADCAP is the general one, 13 says the capability is
// not supported, 14 that this operation on it is not, and 15 that another setting stands in the
// way.
inline constexpr TW_UINT16 TWCC_CAPUNSUPPORTED = 13;
inline constexpr TW_UINT16 TWCC_CAPBADOPERATION = 14;
inline constexpr TW_UINT16 TWCC_CAPSEQERROR = 15;
inline constexpr TW_UINT16 TWCC_DENIED = 16;
inline constexpr TW_UINT16 TWCC_FILEEXISTS = 17;
inline constexpr TW_UINT16 TWCC_FILENOTFOUND = 18;
inline constexpr TW_UINT16 TWCC_NOTEMPTY = 19;
inline constexpr TW_UINT16 TWCC_PAPERJAM = 20;
inline constexpr TW_UINT16 TWCC_PAPERDOUBLEFEED = 21;
inline constexpr TW_UINT16 TWCC_FILEWRITEERROR = 22;
inline constexpr TW_UINT16 TWCC_CHECKDEVICEONLINE = 23;
inline constexpr TW_UINT16 TWCC_INTERLOCK = 24;
inline constexpr TW_UINT16 TWCC_DAMAGEDCORNER = 25;
inline constexpr TW_UINT16 TWCC_FOCUSERROR = 26;
inline constexpr TW_UINT16 TWCC_DOCTOOLIGHT = 27;
inline constexpr TW_UINT16 TWCC_DOCTOODARK = 28;
inline constexpr TW_UINT16 TWCC_NOMEDIA = 29;

// ---- item types and containers -----------------------------------------------------------------

inline constexpr TW_UINT16 TWTY_INT8 = 0x0000;
inline constexpr TW_UINT16 TWTY_INT16 = 0x0001;
inline constexpr TW_UINT16 TWTY_INT32 = 0x0002;
inline constexpr TW_UINT16 TWTY_UINT8 = 0x0003;
inline constexpr TW_UINT16 TWTY_UINT16 = 0x0004;
inline constexpr TW_UINT16 TWTY_UINT32 = 0x0005;
inline constexpr TW_UINT16 TWTY_BOOL = 0x0006;
inline constexpr TW_UINT16 TWTY_FIX32 = 0x0007;
inline constexpr TW_UINT16 TWTY_FRAME = 0x0008;
inline constexpr TW_UINT16 TWTY_STR32 = 0x0009;
inline constexpr TW_UINT16 TWTY_STR64 = 0x000A;
inline constexpr TW_UINT16 TWTY_STR128 = 0x000B;
inline constexpr TW_UINT16 TWTY_STR255 = 0x000C;
inline constexpr TW_UINT16 TWTY_HANDLE = 0x000F;

// The bytes one item of the type takes in an array or an enumeration: 1, 2 or 4 for the numeric
// types, a whole TW_FRAME, a whole text field (TW_STR32 is 34 bytes, not 32), a handle's width;
// 0 for any other type.
constexpr std::size_t TWItemSize(TW_UINT16 itemType) {
    // Constexpr, so the same rule serves allocation at run time and the static_assert below.
    // Signed and unsigned types of one width share a case because only the size matters.
    switch (itemType) {
    case TWTY_INT8:
    case TWTY_UINT8:
        return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL:
        return 2;
    case TWTY_INT32:
    case TWTY_UINT32:
    case TWTY_FIX32:
        return 4;
    case TWTY_FRAME:
        return sizeof(TW_FRAME);
    case TWTY_STR32:
        return sizeof(TW_STR32);
    case TWTY_STR64:
        return sizeof(TW_STR64);
    case TWTY_STR128:
        return sizeof(TW_STR128);
    case TWTY_STR255:
        return sizeof(TW_STR255);
    case TWTY_HANDLE:
        // 8 on this build, the pointer width asserted above.
        return sizeof(TW_HANDLE);
    default:
        // Callers must test for 0 before they multiply or divide by the result; otherwise a list
        // of unknown items would seem to need no room.
        return 0;
    }
}
static_assert(TWItemSize(TWTY_STR32) == 34 && TWItemSize(TWTY_STR255) == 256);

inline constexpr TW_UINT16 TWON_ARRAY = 3;
inline constexpr TW_UINT16 TWON_ENUMERATION = 4;
inline constexpr TW_UINT16 TWON_ONEVALUE = 5;
inline constexpr TW_UINT16 TWON_RANGE = 6;
inline constexpr TW_UINT16 TWON_DONTCARE8 = 0xFF;
inline constexpr TW_UINT16 TWON_DONTCARE16 = 0xFFFF;
// The three values are the all-ones pattern at 8, 16 and 32 bits, so use the one that matches the
// field's width.
inline constexpr TW_UINT32 TWON_DONTCARE32 = 0xFFFFFFFF;

// Flags of TW_MEMORY.
inline constexpr TW_UINT32 TWMF_APPOWNS = 0x0001;
// The first three flags name who owns the memory, the last two say whether TheMem is a pointer or
// a handle.
inline constexpr TW_UINT32 TWMF_DSMOWNS = 0x0002;
inline constexpr TW_UINT32 TWMF_DSOWNS = 0x0004;
inline constexpr TW_UINT32 TWMF_POINTER = 0x0008;
inline constexpr TW_UINT32 TWMF_HANDLE = 0x0010;

// ---- capabilities ------------------------------------------------------------------------------

inline constexpr TW_UINT16 CAP_CUSTOMBASE = 0x8000;
// The value is a signed 16-bit count, where -1 asks for as many images as there are.
inline constexpr TW_UINT16 CAP_XFERCOUNT = 0x0001;
inline constexpr TW_UINT16 ICAP_COMPRESSION = 0x0100;
inline constexpr TW_UINT16 ICAP_PIXELTYPE = 0x0101;
// Sizes, frames and resolutions are expressed in this unit, so settle it before reading or setting
// them.
inline constexpr TW_UINT16 ICAP_UNITS = 0x0102;
inline constexpr TW_UINT16 ICAP_XFERMECH = 0x0103;
inline constexpr TW_UINT16 CAP_FEEDERENABLED = 0x1002;
inline constexpr TW_UINT16 CAP_FEEDERLOADED = 0x1003;
inline constexpr TW_UINT16 CAP_SUPPORTEDCAPS = 0x1005;
inline constexpr TW_UINT16 CAP_AUTOFEED = 0x1007;
inline constexpr TW_UINT16 CAP_INDICATORS = 0x100B;
inline constexpr TW_UINT16 CAP_DUPLEX = 0x1012;
inline constexpr TW_UINT16 CAP_DUPLEXENABLED = 0x1013;
inline constexpr TW_UINT16 CAP_AUTOMATICSENSEMEDIUM = 0x103B;
inline constexpr TW_UINT16 CAP_DOUBLEFEEDDETECTION = 0x103F;
inline constexpr TW_UINT16 CAP_DOUBLEFEEDDETECTIONRESPONSE = 0x1042;
inline constexpr TW_UINT16 ICAP_BRIGHTNESS = 0x1101;
inline constexpr TW_UINT16 ICAP_CONTRAST = 0x1103;
inline constexpr TW_UINT16 ICAP_FILTER = 0x1106;
inline constexpr TW_UINT16 ICAP_HALFTONES = 0x1109;
inline constexpr TW_UINT16 ICAP_PHYSICALWIDTH = 0x1111;
inline constexpr TW_UINT16 ICAP_PHYSICALHEIGHT = 0x1112;
inline constexpr TW_UINT16 ICAP_XNATIVERESOLUTION = 0x1116;
inline constexpr TW_UINT16 ICAP_YNATIVERESOLUTION = 0x1117;
inline constexpr TW_UINT16 ICAP_XRESOLUTION = 0x1118;
inline constexpr TW_UINT16 ICAP_YRESOLUTION = 0x1119;
inline constexpr TW_UINT16 ICAP_ROTATION = 0x1121;
inline constexpr TW_UINT16 ICAP_THRESHOLD = 0x1123;
// The depths on offer depend on the current ICAP_PIXELTYPE, so set the pixel type first.
inline constexpr TW_UINT16 ICAP_BITDEPTH = 0x112B;
inline constexpr TW_UINT16 ICAP_BITDEPTHREDUCTION = 0x112C;
inline constexpr TW_UINT16 ICAP_MINIMUMHEIGHT = 0x1130;
inline constexpr TW_UINT16 ICAP_MINIMUMWIDTH = 0x1131;
inline constexpr TW_UINT16 ICAP_AUTODISCARDBLANKPAGES = 0x1134;
inline constexpr TW_UINT16 ICAP_NOISEFILTER = 0x1148;
inline constexpr TW_UINT16 ICAP_OVERSCAN = 0x1149;
inline constexpr TW_UINT16 ICAP_AUTOMATICBORDERDETECTION = 0x1150;
inline constexpr TW_UINT16 ICAP_AUTOMATICDESKEW = 0x1151;
inline constexpr TW_UINT16 ICAP_AUTOMATICROTATE = 0x1152;
inline constexpr TW_UINT16 ICAP_AUTOMATICLENGTHDETECTION = 0x1158;
inline constexpr TW_UINT16 ICAP_AUTOMATICCOLORENABLED = 0x1159;

// ---- capability values -------------------------------------------------------------------------

// ICAP_XFERMECH
inline constexpr TW_UINT16 TWSX_NATIVE = 0;
inline constexpr TW_UINT16 TWSX_FILE = 1;
inline constexpr TW_UINT16 TWSX_MEMORY = 2;

// ICAP_UNITS
inline constexpr TW_UINT16 TWUN_INCHES = 0;
inline constexpr TW_UINT16 TWUN_CENTIMETERS = 1;
inline constexpr TW_UINT16 TWUN_PICAS = 2;
inline constexpr TW_UINT16 TWUN_POINTS = 3;
inline constexpr TW_UINT16 TWUN_TWIPS = 4;
inline constexpr TW_UINT16 TWUN_PIXELS = 5;
inline constexpr TW_UINT16 TWUN_MILLIMETERS = 6;

// ICAP_PIXELTYPE
inline constexpr TW_UINT16 TWPT_BW = 0;
inline constexpr TW_UINT16 TWPT_GRAY = 1;
inline constexpr TW_UINT16 TWPT_RGB = 2;

// ICAP_COMPRESSION
inline constexpr TW_UINT16 TWCP_NONE = 0;
inline constexpr TW_UINT16 TWCP_JPEG = 6;

// ICAP_BITDEPTHREDUCTION
inline constexpr TW_UINT16 TWBR_THRESHOLD = 0;
inline constexpr TW_UINT16 TWBR_HALFTONE = 1;
inline constexpr TW_UINT16 TWBR_CUSTHALFTONE = 2;
inline constexpr TW_UINT16 TWBR_DIFFUSION = 3;
inline constexpr TW_UINT16 TWBR_DYNAMICTHRESHOLD = 4;

// ICAP_FILTER
inline constexpr TW_UINT16 TWFT_RED = 0;
inline constexpr TW_UINT16 TWFT_GREEN = 1;
inline constexpr TW_UINT16 TWFT_BLUE = 2;
// No filter is 3, not 0: a zeroed value would select the red filter.
inline constexpr TW_UINT16 TWFT_NONE = 3;

// ICAP_AUTODISCARDBLANKPAGES
inline constexpr TW_INT32 TWBP_DISABLE = -2;
// The special values are negative, hence the signed type; zero and above give a size in bytes,
// below which a page counts as blank.
inline constexpr TW_INT32 TWBP_AUTO = -1;

// ICAP_OVERSCAN
inline constexpr TW_UINT16 TWOV_NONE = 0;
inline constexpr TW_UINT16 TWOV_AUTO = 1;

// CAP_DOUBLEFEEDDETECTION, CAP_DOUBLEFEEDDETECTIONRESPONSE
inline constexpr TW_UINT16 TWDF_ULTRASONIC = 0;
// These values name detection methods, so 0 is ultrasonic detection and not "off".
inline constexpr TW_UINT16 TWDF_BYLENGTH = 1;
inline constexpr TW_UINT16 TWDF_INFRARED = 2;
inline constexpr TW_UINT16 TWDP_STOP = 0;
inline constexpr TW_UINT16 TWDP_STOPANDWAIT = 1;
inline constexpr TW_UINT16 TWDP_SOUND = 2;
inline constexpr TW_UINT16 TWDP_DONOTIMPRINT = 3;

// ---- extended image information ----------------------------------------------------------------

inline constexpr TW_UINT16 TWEI_DOCUMENTNUMBER = 0x123A;
inline constexpr TW_UINT16 TWEI_PAGENUMBER = 0x123B;
inline constexpr TW_UINT16 TWEI_FRAMENUMBER = 0x123D;
inline constexpr TW_UINT16 TWEI_PAGESIDE = 0x1245;

// TWEI_PAGESIDE
inline constexpr TW_UINT16 TWCS_BOTH = 0;
inline constexpr TW_UINT16 TWCS_TOP = 1;
// Reported per image through TWEI_PAGESIDE, which tells front from back in a duplex scan.
inline constexpr TW_UINT16 TWCS_BOTTOM = 2;
