// TestImageGeometry, the rows of a generated image, and TestImageJob's sheets and images in turn.
#include "tools/standins/twainds/TestImageJob.h"

#include <algorithm>
#include <cstring>

#include "tools/standins/twainds/TestDataSourceControl.h"

namespace test_twainds {

// Turns a feeder of sheets into images whose bytes can be predicted from sheet, side, line, pixel
// and channel. Make fixes the row layout, Begin takes the first sheet, WriteRows hands out the
// current image in whole lines through EncodeTestRow, and Advance moves on to the back or the next
// sheet. Begin and Advance both restart the line counter and take the geometry of the image they
// start.
TestImageGeometry TestImageGeometry::Make(std::uint16_t pixelType, std::uint32_t bitDepth,
                                          std::uint32_t width, std::uint32_t lines) {
    TestImageGeometry geometry;
    geometry.pixelType = pixelType;
    geometry.width = width;
    geometry.lines = lines;
    // Only a depth of 16 gives 16-bit samples; other values count as 8, and pixel type 0 ignores
    // the depth.
    geometry.bitsPerSample = pixelType == 0 ? 1 : (bitDepth == 16 ? 16 : 8);
    geometry.samplesPerPixel = pixelType == 2 ? 3 : 1;
    geometry.bitsPerPixel = geometry.bitsPerSample * geometry.samplesPerPixel;
    // The product is 64-bit so that a large width cannot wrap. Width 5 at 24 bits is 120 bits, so
    // 15 bytes, padded to 16.
    const std::uint64_t bytes = (static_cast<std::uint64_t>(width) * geometry.bitsPerPixel + 7) / 8;
    geometry.bytesPerRow = static_cast<std::uint32_t>((bytes + 3) / 4 * 4);
    return geometry;
}

void EncodeTestRow(const TestImageGeometry& geometry, std::uint32_t sheet, std::uint32_t side,
                   std::uint32_t line, std::uint8_t* row) {
    // The 1-bit branch only sets bits and nothing below writes the padding, so the row has to
    // start as zeros.
    std::memset(row, 0, geometry.bytesPerRow);
    const std::uint32_t bits = geometry.bitsPerSample;
    for (std::uint32_t x = 0; x < geometry.width; ++x) {
        if (bits == 1) {
            if (TestDSSample(sheet, side, line, x, 0, 1) != 0) {
                row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80u >> (x % 8)));
            }
            continue;
        }
        const std::uint32_t bytesPerSample = bits / 8;
        std::uint8_t* pixel = row + static_cast<std::size_t>(x) * geometry.samplesPerPixel * bytesPerSample;
        for (std::uint32_t slot = 0; slot < geometry.samplesPerPixel; ++slot) {
            // Colour goes out blue, green, red.
            const std::uint32_t channel = geometry.samplesPerPixel == 3 ? 2 - slot : 0;
            const std::uint16_t sample = TestDSSample(sheet, side, line, x, channel, bits);
            pixel[slot * bytesPerSample] = static_cast<std::uint8_t>(sample & 0xFFu);
            if (bytesPerSample == 2) {
                pixel[slot * bytesPerSample + 1] = static_cast<std::uint8_t>(sample >> 8);
            }
        }
    }
}

bool TestImageJob::Begin(bool duplex, int transferCount, const TestImageGeometry& geometry) {
    if (m_feeder == 0 || transferCount == 0) {
        return false;
    }
    m_active = true;
    m_duplex = duplex;
    m_countLeft.reset();
    // The first image uses up one of the count, so 2 leaves 1 after it. A negative count sets no
    // limit.
    if (transferCount > 0) {
        m_countLeft = static_cast<std::uint32_t>(transferCount - 1);
    }
    m_sheet = 1;
    m_side = 0;
    --m_feeder;
    StartImage(geometry);
    return true;
}

std::uint32_t TestImageJob::ImagesLeft() const {
    if (!m_active) {
        return 0;
    }
    const std::uint64_t sides = m_duplex ? 2 : 1;
    // With 2 duplex sheets loaded, the first front is followed by its own back and 1 sheet of 2
    // sides, so 3 images.
    const std::uint64_t left =
        (m_duplex && m_side == 0 ? 1 : 0) + static_cast<std::uint64_t>(m_feeder) * sides;
    const std::uint64_t allowed = m_countLeft ? std::min<std::uint64_t>(left, *m_countLeft) : left;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(allowed, 0xFFFFu));
}

bool TestImageJob::Advance(const TestImageGeometry& geometry) {
    if (ImagesLeft() == 0) {
        m_active = false;
        return false;
    }
    if (m_countLeft) {
        --*m_countLeft;
    }
    if (m_duplex && m_side == 0) {
        m_side = 1;
    } else {
        --m_feeder;
        ++m_sheet;
        m_side = 0;
    }
    StartImage(geometry);
    return true;
}

void TestImageJob::StartImage(const TestImageGeometry& geometry) {
    m_geometry = geometry;
    m_nextRow = 0;
    m_done = false;
}

std::uint32_t TestImageJob::WriteRows(std::uint8_t* buffer, std::uint32_t length, std::uint32_t& firstRow) {
    firstRow = m_nextRow;
    std::uint32_t rows = 0;
    const std::uint32_t rowBytes = m_geometry.bytesPerRow;
    // The row count grows only after a whole line has fitted, so the subtraction cannot wrap.
    // While lines remain, a buffer shorter than one line yields 0 rows and leaves the image
    // unfinished.
    while (m_nextRow < m_geometry.lines && rowBytes > 0 && length - rows * rowBytes >= rowBytes) {
        EncodeTestRow(m_geometry, m_sheet, m_side, m_nextRow,
                      buffer + static_cast<std::size_t>(rows) * rowBytes);
        ++m_nextRow;
        ++rows;
    }
    if (m_nextRow >= m_geometry.lines) {
        m_done = true;
    }
    return rows;
}

} // namespace test_twainds
