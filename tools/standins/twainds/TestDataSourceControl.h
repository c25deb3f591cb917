// How a test drives the test TWAIN data source (KRNTestDS.ds): where it reads its job and its
// faults, what its images hold, and how its transcript reads.
//
// Configuration. The Windows environment variable KRN_TESTDS_CONFIG (SetEnvironmentVariableW)
// names a configuration file by its Windows path. The data source reads it on its first call and
// again at every MSG_OPENDS; without the variable it runs with the defaults below. The file holds
// one "Key=Value" per line; blank lines and lines starting with '#' are skipped. Numbers are
// decimal or 0x hexadecimal.
//
//   Sheets=N            sheets in the feeder at open (default 1); each duplex sheet gives two
//                       images, front (TWCS_TOP) then back (TWCS_BOTTOM)
//   Width=N, Lines=N    image size in pixels and lines; without them the size follows the image
//                       layout's frame and the resolution
//   BitDepth=N          bits per sample of grey and colour images, 8 or 16 (default 8); the
//                       current value of ICAP_BITDEPTH. Black and white is always 1 bit
//   Signal=S            how enabling reports the transfer-ready message: "message" (default) posts a
//                       window message to the enabling thread, and MSG_PROCESSEVENT on it calls the
//                       manager's DSM_Entry and answers TWRC_DSEVENT; "thread" calls DSM_Entry from
//                       a thread of the data source's own and posts nothing; "none" never signals
//   SignalDat=D         "null" (default): DSM_Entry with DAT_NULL and the message; "callback":
//                       DAT_CALLBACK MSG_INVOKE_CALLBACK with a TW_CALLBACK holding the message
//   ReadyMessage=M      "xferready" (default) or "closedsreq": the message the signal carries
//   PendingUnknown=1    MSG_ENDXFER reports Count 0xFFFF (unknown) while images remain
//   LengthUnknown=1     DAT_IMAGEINFO reports ImageLength -1 (not known before the transfer ends)
//   NoDS2=1             the identity lacks DF_DS2 in SupportedGroups
//   Transcript=PATH     Windows path of the transcript (default: the configuration path + ".log")
//   Cap=CAP,CUR[,A;B;...][,onevalue]
//                       a capability's current and default value and its allowed values (a FIX32
//                       value may have a fraction, "8.5"); "onevalue" makes MSG_GET answer a
//                       TWON_ONEVALUE in place of the enumeration
//   Fail=DG,DAT,MSG,CAP,RC,CC[,N]
//                       a triplet that fails: DG, DAT, MSG and CAP (the capability of a
//                       DAT_CAPABILITY triplet) match, "*" matching anything; it answers return
//                       code RC with condition code CC (reported by DAT_STATUS), or with RC "throw"
//                       throws a std::runtime_error out of DS_Entry. With N only the N-th matching
//                       triplet (counting from 1) fails. The first matching line counts.
//
// Images. Sample `channel` (0 red, grey or the bit; 1 green; 2 blue) of pixel x on line y of the
// image of sheet s (1-based) and side d (0 front, 1 back) is TestDSSample(s, d, y, x, channel,
// bitsPerSample). Each line has BytesPerRow = ((width * bitsPerPixel + 7) / 8 + 3) / 4 * 4 bytes,
// padded with zeros; buffered memory transfers (pointer memory, TWMF_APPOWNS | TWMF_POINTER) carry
// whole lines only. On the wire:
//   1 bit    pixel x in byte x / 8, bit 7 - x % 8
//   8 bit    byte x
//   16 bit   little-endian word x
//   24 bit   bytes blue, green, red of pixel x at 3x
//   48 bit   little-endian words blue, green, red of pixel x at 6x
// The same bytes are delivered whatever ICAP_COMPRESSION says. Page number (TWEI_PAGENUMBER,
// TWTY_UINT32) is the sheet, page side (TWEI_PAGESIDE, TWTY_UINT16) TWCS_TOP or TWCS_BOTTOM; both
// are answered by DAT_EXTIMAGEINFO (state 7) and the custom DAT_PAGEINFO (states 6 and 7).
//
// Transcript. One line per triplet received, appended as it is answered:
//   "DDDD TTTT MMMM[ detail] -> RC/CC"     (DG, DAT, MSG in 4-digit hexadecimal, RC and CC decimal)
//   "DDDD TTTT MMMM[ detail] -> throw"     (a configured exception)
// and one line per call the data source makes into the manager:
//   "cb TTTT MMMM[ msg=MMMM] -> RC"
// Details: "cap=CCCC" for capability triplets, followed for MSG_SET by the container:
// "one:T:V", "arr:T:[V,V]", "enum:T:I:[V,V]" or "range:T" (T the item type in decimal, V the value;
// FIX32 values as decimal numbers, texts in double quotes); "value=N" for the custom user-interface
// messages; "frame=L,T,R,B" for an image layout set (in the current units); "len=N wrote=N" for a
// memory transfer; "count=N" for MSG_ENDXFER and MSG_RESET; "resp=HEX,HEX,HEX" for a grey or RGB
// response (the 256 entries of channel 1, 2 and 3 as hexadecimal bytes).
#pragma once

#include <cstdint>

namespace test_twainds {

inline constexpr char16_t kConfigVariable[] = u"KRN_TESTDS_CONFIG";
inline constexpr char kModuleFileName[] = "KRNTestDS.ds";

// The window message that the data source posts to the enabling thread in "message" mode
// (wParam identifies the connection, lParam the TWAIN message it stands for).
inline constexpr unsigned kReadyWindowMessage = 0x8000 + 0x54A; // WM_APP + 0x54A

// The value of one sample of a generated image, in the image's sample size (bitsPerSample 1, 8 or
// 16). Neighbouring pixels, channels, lines, sheets and sides all differ, and a 16-bit sample's two
// bytes differ, so a swap or shift of any of them shows.
inline std::uint16_t TestDSSample(std::uint32_t sheet, std::uint32_t side, std::uint32_t line,
                                  std::uint32_t x, std::uint32_t channel, std::uint32_t bitsPerSample) {
    const std::uint32_t mix = sheet * 0x3Du + side * 0x80u + line * 0x0Bu + x * 0x05u + channel * 0x55u;
    if (bitsPerSample == 1) {
        return static_cast<std::uint16_t>((x + line + sheet + side) % 3 == 0 ? 1 : 0);
    }
    if (bitsPerSample == 8) {
        return static_cast<std::uint16_t>(mix & 0xFFu);
    }
    return static_cast<std::uint16_t>(((mix & 0xFFu) << 8) | ((mix * 7u + 0x21u + channel) & 0xFFu));
}

} // namespace test_twainds
