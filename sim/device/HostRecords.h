// What the host sent, kept for assertions: the windows by identifier with the length received,
// the gamma tables, the imprinter records, the patch-code record, the clock and the feed
// parameters. Each is kept as raw bytes plus the few fields tests need, decoded here from the
// wire bytes, independently of the host's record definitions.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/device/Bytes.h"
#include "sim/device/DeviceMutex.h"

namespace sim {

struct ReceivedWindow {
    BYTE id = 0;
    WORD blockLength = 0; // 66 or 84: what the header said and the device took
    Bytes descriptor;     // blockLength bytes as received (big-endian fields)
    WORD xRes = 0;
    WORD yRes = 0;
    DWORD upperLeftX = 0;
    DWORD upperLeftY = 0;
    DWORD width = 0;  // 1/1200 inch
    DWORD length = 0; // 1/1200 inch
    BYTE composition = 0;
    BYTE bitsPerPixel = 0;
    BYTE compression = 0;    // byte 32: 81h JPEG
    BYTE compressionArg = 0; // byte 33: the JPEG quality, 0 when the window gives none
    BYTE byte46 = 0;         // bits 4-5: JPEG chroma subsampling (00h none, 30h 2:1, 10h 2:1 both ways)
    BYTE gammaCorrection = 0;
    BYTE byte41 = 0;         // feed features (bit 0: double feed stops the feed)
    BYTE byte42 = 0;         // bit 3 double feed stop-and-continue, bit 4 folded-corner detection
    BYTE byte56 = 0;         // bit 4 ultrasonic double-feed detection
    BYTE continuousPage = 0; // byte 57
    BYTE byte62 = 0;         // control-sheet and separation-sheet detection, manual feed
    BYTE blankMode = 0;      // byte 68 (84-byte windows only)
    BYTE colorMode = 0;      // byte 69: automatic colour detection (84-byte windows only)

    // Pixels per line and lines of a page of the window's frame; bytes per line by the bits per
    // pixel (1: pixels / 8, 8: pixels, else pixels * 3).
    DWORD PixelsPerLine() const;
    DWORD Lines() const;
    DWORD BytesPerLine(DWORD pixels) const;
    // The pixels the device sends a line: a 1-bit line holds whole bytes only, as the host counts
    // its bytes (pixels / 8).
    DWORD ImagePixelsPerLine() const;
    // Pixels and lines of the page left of and above the window.
    DWORD LeftPixels() const;
    DWORD TopLines() const;
    bool Jpeg() const;
};

struct GammaTable {
    BYTE type = 0;      // 03h front, 05h back
    BYTE qualifier = 0; // 0 to 4
    Bytes table;        // 256 entries
};

struct ImprinterRecord {
    BYTE which = 0; // 01h front pre-scan, 00h back post-scan
    Bytes raw;      // the bytes sent: 7 + text
    std::string text;
};

struct ClockRecord {
    int year = 0; // 1900 + byte 0
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    Bytes raw;
};

class HostRecords {
public:
    explicit HostRecords(SharedDeviceMutex mutex);

    // The windows now set (an empty SET WINDOW clears them), every window ever received, and the
    // number of empty SET WINDOWs.
    std::optional<ReceivedWindow> Window(BYTE id) const;
    std::map<BYTE, ReceivedWindow> Windows() const;
    // The windows set now, or when none is, those the last empty SET WINDOW cleared: what the
    // next job will most likely set again.
    std::map<BYTE, ReceivedWindow> LikelyWindows() const;
    std::vector<ReceivedWindow> WindowHistory() const;
    unsigned EmptySetWindows() const;
    std::vector<GammaTable> GammaTables() const;
    std::vector<ImprinterRecord> Imprinters() const;
    std::optional<Bytes> PatchCodeRecord() const;
    // The four 16-bit fields at offsets 2, 4, 6 and 8 of the patch-code record, decoded.
    std::vector<WORD> PatchCodeFields() const;
    std::optional<ClockRecord> Clock() const;
    std::optional<WORD> ManualFeedTimeout() const;
    void Clear();

    // Device side.
    void ClearWindows();
    void AddWindow(ReceivedWindow window);
    void AddGamma(GammaTable table);
    void AddImprinter(ImprinterRecord record);
    void SetPatchCode(Bytes record);
    void SetClock(ClockRecord clock);
    void SetManualFeedTimeout(WORD timeout);

private:
    SharedDeviceMutex m_mutex;
    std::map<BYTE, ReceivedWindow> m_windows;
    std::map<BYTE, ReceivedWindow> m_cleared;
    std::vector<ReceivedWindow> m_history;
    unsigned m_emptySetWindows = 0;
    std::vector<GammaTable> m_gamma;
    std::vector<ImprinterRecord> m_imprinters;
    std::optional<Bytes> m_patchCode;
    std::optional<ClockRecord> m_clock;
    std::optional<WORD> m_manualFeedTimeout;
};

// Decodes a descriptor as received (block length 66 or 84); false when it is shorter than 66.
bool DecodeWindow(const Bytes& descriptor, WORD blockLength, ReceivedWindow* window);

} // namespace sim
