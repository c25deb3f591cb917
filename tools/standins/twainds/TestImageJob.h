// The scan job of the test data source: the sheets in its feeder, the images a job makes of them
// (front then back of each duplex sheet) and the lines of each image, generated on demand in the
// byte order that TestDataSourceControl.h describes.
#pragma once

#include <cstdint>
#include <optional>

namespace test_twainds {

struct TestImageGeometry {
    std::uint16_t pixelType = 0;
    std::uint32_t width = 0;
    std::uint32_t lines = 0;
    std::uint32_t bitsPerSample = 1;
    std::uint32_t samplesPerPixel = 1;
    std::uint32_t bitsPerPixel = 1;
    std::uint32_t bytesPerRow = 0;

    // bitDepth is the sample size of grey and colour; black and white has 1 bit.
    static TestImageGeometry Make(std::uint16_t pixelType, std::uint32_t bitDepth, std::uint32_t width,
                                  std::uint32_t lines);
};

// One line of an image into `row` (bytesPerRow bytes).
void EncodeTestRow(const TestImageGeometry& geometry, std::uint32_t sheet, std::uint32_t side,
                   std::uint32_t line, std::uint8_t* row);

class TestImageJob {
public:
    void LoadFeeder(std::uint32_t sheets) { m_feeder = sheets; }
    std::uint32_t Feeder() const { return m_feeder; }

    // Starts a job with the first image: false when the feeder is empty.
    bool Begin(bool duplex, int transferCount, const TestImageGeometry& geometry);
    bool Active() const { return m_active; }
    void End() { m_active = false; }

    std::uint32_t Sheet() const { return m_sheet; }
    std::uint32_t Side() const { return m_side; }
    const TestImageGeometry& Geometry() const { return m_geometry; }

    // The images that follow the current one in this job.
    std::uint32_t ImagesLeft() const;
    // Moves to the next image; false, with the job ended, when there is none.
    bool Advance(const TestImageGeometry& geometry);

    bool Started() const { return m_nextRow > 0 || m_done; }
    bool Done() const { return m_done; }
    // Writes as many whole lines as fit into `length` bytes at `buffer`; returns the lines written
    // and the first line's number. Marks the image done with its last line.
    std::uint32_t WriteRows(std::uint8_t* buffer, std::uint32_t length, std::uint32_t& firstRow);

private:
    void StartImage(const TestImageGeometry& geometry);

    std::uint32_t m_feeder = 0;
    bool m_active = false;
    bool m_duplex = false;
    std::optional<std::uint32_t> m_countLeft; // images the transfer count still allows, after the current
    std::uint32_t m_sheet = 0;
    std::uint32_t m_side = 0;
    TestImageGeometry m_geometry;
    std::uint32_t m_nextRow = 0;
    bool m_done = false;
};

} // namespace test_twainds
