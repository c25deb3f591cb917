// The pages the test data source sends, and the transcript and settings of a scan job's run.
#include "buttonhal/tests/ScanJobFixture.h"

namespace buttonhal_tests {

std::vector<uint8_t> ExpectedPage(uint32_t sheet, uint32_t side, uint32_t width, uint32_t lines,
                                  uint32_t pixelBits) {
    // Rounds the row up to whole bytes, then to a multiple of four. At 1700 pixels of 1 bit that
    // is 213 bytes, padded to 216.
    const uint32_t bytesPerRow = ((width * pixelBits + 7) / 8 + 3) / 4 * 4;
    const uint32_t bitsPerSample = pixelBits == 1 ? 1 : (pixelBits == 16 || pixelBits == 48 ? 16 : 8);
    const uint32_t samples = pixelBits == 24 || pixelBits == 48 ? 3 : 1;
    // The zero fill matters twice: 1-bit samples are only OR-ed into their byte, and the padding
    // at the row's end is never written.
    std::vector<uint8_t> page(static_cast<size_t>(bytesPerRow) * lines, 0);
    for (uint32_t y = 0; y < lines; ++y) {
        uint8_t* row = page.data() + static_cast<size_t>(y) * bytesPerRow;
        for (uint32_t x = 0; x < width; ++x) {
            for (uint32_t c = 0; c < samples; ++c) {
                const uint16_t sample = test_twainds::TestDSSample(sheet, side, y, x, c, bitsPerSample);
                if (bitsPerSample == 1) {
                    // Pixel 0 lands in bit 7 of byte 0, pixel 9 in bit 6 of byte 1.
                    row[x / 8] = static_cast<uint8_t>(row[x / 8] | (sample << (7 - x % 8)));
                } else if (bitsPerSample == 8) {
                    row[x * samples + c] = static_cast<uint8_t>(sample);
                } else {
                    row[(x * samples + c) * 2] = static_cast<uint8_t>(sample & 0xFF);
                    row[(x * samples + c) * 2 + 1] = static_cast<uint8_t>(sample >> 8);
                }
            }
        }
    }
    return page;
}

_PLSCANINFO ScanJobTest::Record(int32_t dataType, int32_t width, int32_t lines, bool duplex) {
    _PLSCANINFO info = QL8872DefaultScanInfo();
    info.DataType = dataType;
    info.Window = {0, 0, width, lines};
    info.Duplex = duplex ? 1 : 0;
    return info;
}

// Returns at the first status that ends the job, keeping the pages gathered so far. The record is
// shared by all the calls, so the wrapper's changes to it carry from page to page.
ScannedJob ScanJobTest::RunJob(CTWAINwrap& wrap, _PLSCANINFO& info, uint32_t bufferSize) {
    ScannedJob job;
    job.configStatus = wrap.Config(&info);
    // A status that is not OK but does not count as failed lets the job go on and shows only in
    // configStatus. Start, Read and Finish are stricter: anything other than OK ends the job.
    if (PLStatusFailed(job.configStatus)) {
        job.status = job.configStatus;
        return job;
    }
    std::vector<uint8_t> buffer(bufferSize);
    // The bound ends the job even if the data source reports another page every time.
    for (int page = 0; page < 16; ++page) {
        const uint32_t started = wrap.Start(&info);
        if (started != PLHARDWARE_STATUS_OK) {
            job.status = started;
            return job;
        }
        ScannedPage scanned;
        scanned.widthBytes = info.WidthBytes;
        scanned.lines = info.Lines;
        bool endOfPage = false;
        for (int read = 0; read < 100000 && !endOfPage; ++read) {
            uint32_t status = 0;
            const uint32_t bytes = wrap.Read(&info, buffer.data(), bufferSize, &status, &endOfPage);
            // The block is kept before its status is checked, so a failing Read still adds its
            // bytes. That page is pushed with its three counters at 0, because they are copied
            // only after the read loop.
            scanned.bytes.insert(scanned.bytes.end(), buffer.begin(), buffer.begin() + bytes);
            if (status != PLHARDWARE_STATUS_OK) {
                job.status = status;
                job.pages.push_back(scanned);
                return job;
            }
        }
        scanned.pagesScanned = info.PagesScanned;
        scanned.activeSide = info.ActiveSide;
        scanned.linesScanned = info.LinesScanned;
        job.pages.push_back(scanned);
        const uint32_t finished = wrap.Finish(&info);
        if (finished != PLHARDWARE_STATUS_OK) {
            job.status = finished;
            return job;
        }
        // The same field can carry the custom text's address into Config, so it is read as a flag
        // only after Finish has succeeded.
        if (info.Value == 1) {
            job.feederEmpty = true;
            return job;
        }
        // Ends the job with status 0 and feederEmpty false: no further page is waiting, but Finish
        // did not report an empty feeder.
        if (wrap.GetADFStatus() != PLHARDWARE_STATUS_ADF_PAGE) {
            return job;
        }
    }
    return job;
}

} // namespace buttonhal_tests
