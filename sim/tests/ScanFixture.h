// A scanner with windows set the way scan preparation sets them, and the raw reads of a scan.
#pragma once

#include <map>

#include "SimHost.h"

namespace sim_tests {

constexpr WORD kResolution = 200;              // 1 pixel = 6/1200 inch
constexpr DWORD kPixels = 16;                  // per line
constexpr DWORD kLines = 4;                    // per side
constexpr DWORD kSideBytes = kPixels * kLines; // 8 bits per pixel

// A side image whose bytes tell sheet, side and position apart.
Bytes SideImage(BYTE sheet, bool back, DWORD size = kSideBytes);

// A descriptor of blockLength bytes as it travels (big-endian fields), for 8-bit gray.
Bytes Descriptor(BYTE id, DWORD blockLength, const std::map<std::size_t, BYTE>& bytes = {});

struct ImageRead {
    Answer answer;
    Bytes sense; // after CHECK CONDITION
    bool Eom() const { return sense.size() > 2 && (sense[2] & 0x40) != 0; }
    bool Ili() const { return sense.size() > 2 && (sense[2] & 0x20) != 0; }
    DWORD Residue() const { return sense.size() >= 7 ? sim::Get32(&sense[3]) : 0; }
};

class ScanTest : public SimTest {
protected:
    void SetUp() override { Attach(0x01B3); }

    BYTE SetWindow(BYTE id, const std::map<std::size_t, BYTE>& bytes = {});
    // Empty SET WINDOW, then the windows, as a job starts.
    void SetWindows(std::initializer_list<BYTE> ids, const std::map<std::size_t, BYTE>& bytes = {});
    BYTE Scan();
    // Filled bytes and window byte; nullopt after CHECK CONDITION (sense kept in lastSense).
    std::optional<std::pair<DWORD, BYTE>> BufferStatus();
    Bytes PageStatus(BYTE page, BYTE window);
    std::pair<DWORD, DWORD> PageImageInfo(BYTE window);
    ImageRead ReadImage(BYTE page, BYTE window, DWORD count);
    // Reads the window to its end in chunks, checking that only the last read ends with EOM.
    Bytes ReadSide(BYTE page, BYTE window, DWORD chunk);

    Bytes lastSense;
};

} // namespace sim_tests
