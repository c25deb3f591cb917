// Runs whole scan jobs through the scan wrapper against the test data source, and makes the
// bytes each page must arrive with.
#pragma once

#include <cstdint>
#include <vector>

#include "buttonhal/QL8872Model.h"
#include "buttonhal/TWAINwrap.h"
#include "buttonhal/tests/DataSourceFixture.h"

namespace buttonhal_tests {

struct ScannedPage {
    int32_t pagesScanned = 0;
    int32_t activeSide = 0;
    int32_t widthBytes = 0;
    int32_t lines = 0;
    int32_t linesScanned = 0;
    std::vector<uint8_t> bytes;
};

struct ScannedJob {
    uint32_t configStatus = 0;
    // The failing Start, Read or Finish status; 0 when the job ran to its end.
    uint32_t status = 0;
    std::vector<ScannedPage> pages;
    bool feederEmpty = false; // Finish set Value to 1
};

// The bytes a page of the test data source arrives with after the wrapper's sample reordering:
// red, green, blue (little-endian words at 48 bits); 1 bit most significant first; lines padded
// to whole 32-bit words.
std::vector<uint8_t> ExpectedPage(uint32_t sheet, uint32_t side, uint32_t width, uint32_t lines,
                                  uint32_t pixelBits);

class ScanJobTest : public DataSourceTest {
protected:
    // A record for a window of width × lines pixels at 200 dpi from the feeder.
    static _PLSCANINFO Record(int32_t dataType, int32_t width, int32_t lines, bool duplex);

    uint32_t Open(CTWAINwrap& wrap) { return wrap.Open(nullptr, kDataSourcePath); }

    // Config, then Start, Read until the page's end, Finish for every page the data source has
    // (at most 16), reading into a buffer of bufferSize bytes.
    static ScannedJob RunJob(CTWAINwrap& wrap, _PLSCANINFO& info, uint32_t bufferSize);
};

} // namespace buttonhal_tests
