// The raster memory manager (the in-process COM server hal/rastermm): named shared buffers
// (VBuffer), raster blocks laid over such a buffer (RasterBlocks) and block descriptors
// (RasterBlock), with the descriptor values the HAL writes.
//
// A buffer is a named file mapping; its name is made unique when the buffer is created, so two
// clients asking for "Meta" get two buffers. Everything in a buffer is memory that another
// process can write: each process that attaches checks it against the size the platform reports
// and keeps its own copy of the geometry.
//
// The classes are registered with the threading model Both and take no lock: calls on one object
// are serialised by its caller, as the HAL makes them on one thread.
#pragma once

#include "platform/ole32/unknown.h"
#include "platform/oleaut32/bstr.h"
#include "platform/oleaut32/safearray.h"

inline constexpr GUID LIBID_KRNRasterMemoryLib = {
    0x14362C6E, 0x25F5, 0x42D6, {0x8D, 0x2C, 0x98, 0x4C, 0xC5, 0x23, 0xA2, 0xE8}};
inline constexpr CLSID CLSID_VBuffer = {
    0xB101B540, 0x2F03, 0x48F9, {0x94, 0xF9, 0x9A, 0xA5, 0x66, 0x3B, 0x76, 0xA5}};
inline constexpr CLSID CLSID_RasterBlocks = {
    0x52E59EC5, 0x4F3B, 0x4DE9, {0xBF, 0xEF, 0x3F, 0x41, 0xF3, 0x78, 0x8D, 0xB6}};
inline constexpr CLSID CLSID_RasterBlock = {
    0x74D6AAF3, 0xE585, 0x466A, {0xB9, 0xAF, 0x06, 0xC0, 0x83, 0x7C, 0x11, 0x83}};
inline constexpr IID IID_IVBuffer = {
    0x64EF9A2B, 0x7A24, 0x45A5, {0xB2, 0xAB, 0x74, 0x8F, 0x73, 0xB7, 0x4E, 0x10}};
inline constexpr IID IID_IRasterBlocks = {
    0x6BCE5869, 0xF91C, 0x4C7B, {0x9C, 0x67, 0xC6, 0x9A, 0x1E, 0x00, 0xAB, 0x30}};
inline constexpr IID IID_IRasterBlock = {
    0x444A32AB, 0x2A71, 0x4CA7, {0x89, 0x57, 0xA0, 0x45, 0x53, 0x8C, 0x17, 0x69}};
inline constexpr IID IID_IMMName = {
    0x7C7ADDD9, 0x575B, 0x4383, {0x9D, 0xB3, 0xDC, 0x0B, 0x52, 0x3F, 0x6B, 0x37}};

// The name of a shared buffer.
struct IMMName : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* pbstrName) = 0;
};

// A named shared buffer. One view of it stays mapped while the object holds it; MapView hands
// out pointers into that view.
struct IVBuffer : public IUnknown {
    // The buffer's full name (a new text); E_UNEXPECTED before Create or put_Name.
    virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* pbstrName) = 0;
    // Attaches to the existing buffer of that name: HRESULT_FROM_WIN32 of the open's error
    // (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED), or E_INVALIDARG for a section that is not a
    // sound buffer.
    virtual HRESULT STDMETHODCALLTYPE put_Name(BSTR bstrName) = 0;
    // Makes a new buffer of size bytes whose name begins with bstrName (no backslash, at most
    // 200 characters). Made inside a call from another process, the buffer grants that caller's
    // account as well as this process's, and nobody else's.
    virtual HRESULT STDMETHODCALLTYPE Create(ULONGLONG ullSize, BSTR bstrName) = 0;
    // A pointer to size bytes at offset; E_INVALIDARG when they are not within the buffer.
    virtual HRESULT STDMETHODCALLTYPE MapView(ULONGLONG ullOffset, ULONGLONG ullSize, BYTE** ppView) = 0;
    // Ends the use of a pointer MapView gave (the view itself stays mapped).
    virtual HRESULT STDMETHODCALLTYPE UnmapView(BYTE* pView) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Size(ULONGLONG* pullSize) = 0;
};

// Descriptor fields. Every property is 32-bit, to get and to set.
struct IRasterBlock : public IUnknown {
#define KRN_RASTER_BLOCK_PROPERTY(Name)                                                                      \
    virtual HRESULT STDMETHODCALLTYPE get_##Name(LONG* plValue) = 0;                                         \
    virtual HRESULT STDMETHODCALLTYPE put_##Name(LONG lValue) = 0;
    KRN_RASTER_BLOCK_PROPERTY(Compression)
    KRN_RASTER_BLOCK_PROPERTY(Pixels)
    KRN_RASTER_BLOCK_PROPERTY(Interleave)
    KRN_RASTER_BLOCK_PROPERTY(Alignment)
    KRN_RASTER_BLOCK_PROPERTY(LineOrder)
    KRN_RASTER_BLOCK_PROPERTY(PixelOrder)
    KRN_RASTER_BLOCK_PROPERTY(PixelGender)
    KRN_RASTER_BLOCK_PROPERTY(BitOrder)
    KRN_RASTER_BLOCK_PROPERTY(BytesPerLine)
    KRN_RASTER_BLOCK_PROPERTY(Page)
    KRN_RASTER_BLOCK_PROPERTY(Image)
    KRN_RASTER_BLOCK_PROPERTY(Side)
    KRN_RASTER_BLOCK_PROPERTY(LineOffset)
    KRN_RASTER_BLOCK_PROPERTY(NumberOfLines)
    KRN_RASTER_BLOCK_PROPERTY(Left)
    KRN_RASTER_BLOCK_PROPERTY(Top)
    KRN_RASTER_BLOCK_PROPERTY(Width)
    KRN_RASTER_BLOCK_PROPERTY(Length)
    KRN_RASTER_BLOCK_PROPERTY(XResolution)
    KRN_RASTER_BLOCK_PROPERTY(YResolution)
    KRN_RASTER_BLOCK_PROPERTY(ErrorCode)
    KRN_RASTER_BLOCK_PROPERTY(SessionBoundary)
    KRN_RASTER_BLOCK_PROPERTY(BitsPerPixel)
    KRN_RASTER_BLOCK_PROPERTY(LinesPerSide)
    KRN_RASTER_BLOCK_PROPERTY(SideOrder)
#undef KRN_RASTER_BLOCK_PROPERTY
    // The block's metadata text (kept by the object that was given it).
    virtual HRESULT STDMETHODCALLTYPE put_MetaData(BSTR bstrMetaData) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MetaData(BSTR* pbstrMetaData) = 0;
    // Takes every 32-bit property of another descriptor.
    virtual HRESULT STDMETHODCALLTYPE CopyFrom(IRasterBlock* pDescriptor) = 0;
};

// Raster blocks over a shared buffer. The object also answers IRasterBlock, for the current
// block's descriptor, which lives in the buffer.
struct IRasterBlocks : public IUnknown {
    // Makes a new buffer holding count blocks of blockSize bytes and lays the blocks over it;
    // the first block becomes current. E_INVALIDARG for a size or count of 0 or too large.
    virtual HRESULT STDMETHODCALLTYPE AllocateBlocks(ULONGLONG ullBlockSize, ULONGLONG ullBlockCount) = 0;
    // S_OK with the first block current; E_UNEXPECTED without a buffer.
    virtual HRESULT STDMETHODCALLTYPE MoveFirst() = 0;
    // S_OK when the next block became current, S_FALSE when no block is left (the current one
    // stays).
    virtual HRESULT STDMETHODCALLTYPE MoveNext() = 0;
    // A pointer to size bytes at offset into the current block; E_INVALIDARG when they are not
    // within it.
    virtual HRESULT STDMETHODCALLTYPE MapBlock(ULONGLONG ullOffset, ULONGLONG ullSize, BYTE** ppBlock) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnmapBlock(BYTE* pBlock) = 0;
    // The buffer to lay the blocks over (an object answering IVBuffer), as another process laid
    // them out; E_INVALIDARG when its layout is not sound. The first block becomes current.
    virtual HRESULT STDMETHODCALLTYPE putref_SharedBuffer(IUnknown* pBuffer) = 0;
    // The buffer object (it answers IVBuffer and IMMName); E_UNEXPECTED without one.
    virtual HRESULT STDMETHODCALLTYPE get_SharedBuffer(IUnknown** ppBuffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BlockSize(ULONGLONG* pullBlockSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BlockCount(ULONGLONG* pullBlockCount) = 0;
    // Bytes filled in the current block, at most the block size (E_INVALIDARG above it).
    virtual HRESULT STDMETHODCALLTYPE get_BytesUsed(ULONGLONG* pullBytesUsed) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_BytesUsed(ULONGLONG ullBytesUsed) = 0;
    // The session boundary the blocks reached, kept in the buffer.
    virtual HRESULT STDMETHODCALLTYPE put_SessionBoundary(LONG lBoundary) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SessionBoundary(LONG* plBoundary) = 0;
    // The scanner's background data for the front and back sides (kept by this object).
    virtual HRESULT STDMETHODCALLTYPE put_FrontExtraData(const BYTE* pBytes, ULONG ulCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_BackExtraData(const BYTE* pBytes, ULONG ulCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FrontExtraData(SAFEARRAY** ppBytes) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BackExtraData(SAFEARRAY** ppBytes) = 0;
};

template <> struct platform::InterfaceTraits<IMMName> {
    static constexpr const IID& Id() { return IID_IMMName; }
};
template <> struct platform::InterfaceTraits<IVBuffer> {
    static constexpr const IID& Id() { return IID_IVBuffer; }
};
template <> struct platform::InterfaceTraits<IRasterBlock> {
    static constexpr const IID& Id() { return IID_IRasterBlock; }
};
template <> struct platform::InterfaceTraits<IRasterBlocks> {
    static constexpr const IID& Id() { return IID_IRasterBlocks; }
};

// Descriptor values the HAL writes.
enum RasterCompression : LONG { kCompressionNone = 0, kCompressionJpg = 1, kCompressionGroup4 = 2 };
enum RasterPixels : LONG { kPixelsRgb = 0, kPixelsBgr = 1, kPixelsSingleChannel = 2 };
enum RasterInterleave : LONG { kInterleavePixel = 0, kInterleaveLine = 1, kInterleaveOther = 2 };
enum RasterLineOrder : LONG { kLineOrderTopDown = 0, kLineOrderBottomUp = 1 };
enum RasterPixelOrder : LONG { kPixelOrderLeftRight = 0, kPixelOrderRightLeft = 1 };
enum RasterPixelGender : LONG { kPixelGenderBlackIsZero = 0, kPixelGenderWhiteIsZero = 1 };
enum RasterBitOrder : LONG { kBitOrderMsbFirst = 0, kBitOrderLsbFirst = 1 };
enum RasterSide : LONG { kSideFront = 0, kSideBack = 1, kSideBoth = 2 };
// A text the HAL does not know becomes this value.
constexpr LONG kRasterValueUnknown = -1;
