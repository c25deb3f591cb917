// Generated sheets: each side's image made to fit the window the host set, read back as the test
// pattern of that geometry; pages shorter than the window; simplex sheets; JPEG windows; a second
// job after a refill.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "ScanFixture.h"
#include "sim/image/GeneratedImage.h"
#include "sim/image/TestPattern.h"

// After the platform's types, whose TRUE and FALSE it would otherwise define as macros first.
#include <jpeglib.h>

namespace sim_tests {
namespace {

// A window's geometry as the host sends it (1/1200 inch), with its pixel format.
struct Window {
    WORD res = 100;
    DWORD left = 0;
    DWORD top = 0;
    DWORD width = 0;
    DWORD length = 0;
    BYTE composition = 5;
    BYTE bits = 24;
    BYTE compression = 0;
    BYTE quality = 0;

    std::map<std::size_t, BYTE> Fields() const {
        std::map<std::size_t, BYTE> fields;
        const auto put = [&](std::size_t offset, DWORD value, int size) {
            for (int i = 0; i < size; ++i) {
                fields[offset + i] = static_cast<BYTE>(value >> (8 * (size - 1 - i)));
            }
        };
        put(2, res, 2);
        put(4, res, 2);
        put(6, left, 4);
        put(10, top, 4);
        put(14, width, 4);
        put(18, length, 4);
        fields[25] = composition;
        fields[26] = bits;
        fields[32] = compression;
        fields[33] = quality;
        return fields;
    }
};

sim::PatternSpec Expected(const Window& w, unsigned sheet, bool back, DWORD pixels, DWORD lines, DWORD left,
                          DWORD top) {
    sim::PatternSpec spec;
    spec.sheet = sheet;
    spec.back = back;
    spec.pixelsPerLine = pixels;
    spec.lines = lines;
    spec.bitsPerPixel = w.bits;
    spec.composition = w.composition;
    spec.xRes = w.res;
    spec.yRes = w.res;
    spec.left = left;
    spec.top = top;
    return spec;
}

struct Decoded {
    bool ok = false;
    DWORD width = 0;
    DWORD lines = 0;
    int components = 0;
    Bytes pixels;
};

struct Trap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void Escape(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Trap*>(info->err)->jump, 1);
}

// Fills decoded; no C++ object is made between setjmp and the end.
void DecodeInto(const Bytes& data, Decoded* decoded) {
    jpeg_decompress_struct info{};
    Trap trap{};
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = Escape;
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&info);
        decoded->ok = false;
        return;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), data.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    decoded->width = info.output_width;
    decoded->lines = info.output_height;
    decoded->components = info.output_components;
    decoded->pixels.resize(static_cast<std::size_t>(info.output_width) * info.output_components *
                           info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = decoded->pixels.data() + static_cast<std::size_t>(info.output_scanline) *
                                                    info.output_width * info.output_components;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    decoded->ok = true;
}

class GeneratedSheetTest : public ScanTest {
protected:
    // Reads both sides of the job's sheets in order, checking each against its pattern.
    void ReadDuplexJob(const Window& w, unsigned sheets, DWORD pixels, DWORD lines, DWORD left, DWORD top) {
        for (unsigned sheet = 1; sheet <= sheets; ++sheet) {
            for (const bool back : {false, true}) {
                SCOPED_TRACE(std::to_string(sheet) + (back ? " B" : " F"));
                const BYTE window = back ? 0x80 : 0x00;
                const sim::Bytes expected =
                    sim::PatternImage(Expected(w, sheet, back, pixels, lines, left, top));
                EXPECT_EQ(BufferStatus(), std::make_pair(static_cast<DWORD>(expected.size()), window));
                EXPECT_EQ(PageImageInfo(window), std::make_pair(pixels, lines));
                EXPECT_TRUE(ReadSide(static_cast<BYTE>(sheet - 1), window, 4096) == expected);
            }
        }
        EXPECT_FALSE(BufferStatus().has_value());
        EXPECT_EQ(SenseOf(lastSense), "3/3A/00");
    }
};

TEST_F(GeneratedSheetTest, EachSideIsThePatternOfItsWindow) {
    struct Case {
        const char* what;
        Window window;
        DWORD pageLength;
        DWORD pixels, lines, left, top;
    };
    const Case cases[] = {
        // 2 x 3 inch at 100 dpi on a page of 2.5 inch: the device reports the page's 250 lines.
        {"colour, short page", {100, 0, 0, 2400, 3600, 5, 24}, 3000, 200, 250, 0, 0},
        // Offsets of 0.1 x 0.2 inch at 150 dpi; the page is as long as the window.
        {"grey, moved window", {150, 120, 240, 1600, 2400, 2, 8}, 0, 200, 300, 15, 30},
        // 203 pixels a line carry 200 in whole bytes; the page ends 190 lines below the window's top.
        {"line art, odd width", {200, 0, 360, 1218, 1200, 0, 1}, 1500, 200, 190, 0, 60},
        {"halftone", {200, 60, 0, 1600, 600, 1, 1}, 0, 264, 100, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetWindows({0x00, 0x80}, c.window.Fields());
        // Before the sheet is fed the information is the window's frame.
        EXPECT_EQ(PageImageInfo(0x00).first, c.pixels);
        Scanner().LoadSheets(2, true, c.pageLength);
        ASSERT_EQ(Scan(), 0x00);
        ReadDuplexJob(c.window, 2, c.pixels, c.lines, c.left, c.top);
    }
    EXPECT_TRUE(Scanner().GetTranscript().Violations().empty());
}

TEST_F(GeneratedSheetTest, ASimplexSheetHasABlankBack) {
    const Window w{100, 0, 0, 768, 768, 2, 8};
    // Blank-page discarding on (byte 68): the page status says the back has nothing to deliver.
    std::map<std::size_t, BYTE> fields = w.Fields();
    fields[68] = 0xC0;
    SetWindows({0x00, 0x80}, fields);
    Scanner().LoadSheets(1, false);
    ASSERT_EQ(Scan(), 0x00);
    const Bytes front = sim::PatternImage(Expected(w, 1, false, 64, 64, 0, 0));
    EXPECT_TRUE(ReadSide(0, 0x00, 1000) == front);
    EXPECT_EQ(PageStatus(0, 0x80)[0], 0x80);
    EXPECT_FALSE(BufferStatus().has_value()); // nothing more to deliver, and the hopper is empty

    // Without discarding the back is scanned: white all over. (With the second windows set too.)
    SetWindows({0x00, 0x80, 0x40, 0xC0}, w.Fields());
    Scanner().LoadSheets(1, false);
    ASSERT_EQ(Scan(), 0x00);
    EXPECT_TRUE(ReadSide(0, 0x00, 1000) == front);
    EXPECT_EQ(PageStatus(0, 0x80)[0], 0x00);
    EXPECT_EQ(BufferStatus(), std::make_pair(DWORD{64 * 64}, BYTE{0x80}));
    EXPECT_TRUE(ReadSide(0, 0x80, 1000) == Bytes(64 * 64, 0xFF));
    EXPECT_FALSE(BufferStatus().has_value());
    // The sheet is taken: any window of it, read or not, is at its end.
    for (const BYTE window : {BYTE{0x00}, BYTE{0x40}}) {
        const ImageRead again = ReadImage(0, window, 1000);
        EXPECT_TRUE(again.Eom()) << int(window);
        EXPECT_TRUE(again.answer.data.empty()) << int(window);
    }
}

TEST_F(GeneratedSheetTest, JpegWindowsGetBaselineJpegOfThePattern) {
    struct Case {
        const char* what;
        Window window;
        int components;
    };
    const Case cases[] = {
        {"colour at quality 90", {100, 0, 0, 2400, 1800, 5, 24, 0x81, 90}, 3},
        {"grey, no quality given", {100, 0, 0, 1600, 1200, 2, 8, 0x81, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetWindows({0x00}, c.window.Fields());
        Scanner().LoadSheets(1, false, 0);
        ASSERT_EQ(Scan(), 0x00);
        const DWORD pixels = c.window.width * c.window.res / 1200;
        const DWORD lines = c.window.length * c.window.res / 1200;
        // Compressed: the line count is the image's, known once it is scanned.
        EXPECT_EQ(PageImageInfo(0x00), std::make_pair(pixels, lines));
        const Bytes data = ReadSide(0, 0x00, 4096);
        ASSERT_GT(data.size(), 4u);
        EXPECT_EQ(data[0], 0xFF);
        EXPECT_EQ(data[1], 0xD8);
        EXPECT_EQ(data[data.size() - 2], 0xFF);
        EXPECT_EQ(data[data.size() - 1], 0xD9);
        Decoded decoded;
        DecodeInto(data, &decoded);
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.width, pixels);
        EXPECT_EQ(decoded.lines, lines);
        EXPECT_EQ(decoded.components, c.components);
        // Lossy, but close to the pattern: the mean difference stays small.
        const Bytes pattern = sim::PatternImage(Expected(c.window, 1, false, pixels, lines, 0, 0));
        ASSERT_EQ(decoded.pixels.size(), pattern.size());
        unsigned long long difference = 0;
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            difference += static_cast<unsigned>(std::abs(int(decoded.pixels[i]) - int(pattern[i])));
        }
        EXPECT_LT(difference / pattern.size(), 8u);
    }
}

TEST_F(GeneratedSheetTest, ASecondJobAfterARefillStartsAgainFromSheetOne) {
    const Window w{100, 0, 0, 768, 768, 5, 24};
    EXPECT_FALSE(Scanner().GetHopper().Refill()); // nothing loaded yet
    Scanner().LoadSheets(2, true, 0);
    EXPECT_EQ(Scanner().GetHopper().Count(), 2u);
    for (int job = 0; job < 2; ++job) {
        SCOPED_TRACE(job);
        SetWindows({0x00, 0x80}, w.Fields());
        ASSERT_EQ(Scan(), 0x00);
        ReadDuplexJob(w, 2, 64, 64, 0, 0);
        EXPECT_EQ(Scanner().GetHopper().Count(), 0u);
        // The empty feeder refuses the next scan until the hopper is refilled.
        EXPECT_EQ(Scan(), 0x02);
        EXPECT_EQ(SenseText(), "3/3A/00");
        ASSERT_TRUE(Scanner().GetHopper().Refill());
    }
    EXPECT_EQ(Scanner().GetHopper().Count(), 2u);
}

// Sheets loaded between jobs are drawn ahead for the windows of the job before (which the host
// cleared at its end), so that the next job's first feed draws nothing when it sets them again;
// a job that sets other windows gets its sides drawn for those.
TEST_F(GeneratedSheetTest, SheetsLoadedBetweenJobsAreDrawnForTheLastJobsWindows) {
    const Window first{100, 0, 0, 768, 768, 5, 24};
    const Window other{100, 0, 0, 1536, 768, 2, 8};
    const struct {
        const Window* window;
        DWORD pixels;
        std::size_t drawnAtFeed; // the sides drawn at feeds so far
    } jobs[] = {{&first, 64, 2}, {&first, 64, 2}, {&other, 128, 4}};
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.pixels);
        Scanner().LoadSheets(2, true, 0);
        ASSERT_TRUE(Scanner().Scan().WaitDrawn(std::chrono::seconds(30)));
        SetWindows({0x00, 0x80}, job.window->Fields());
        ASSERT_EQ(Scan(), 0x00);
        ReadDuplexJob(*job.window, 2, job.pixels, 64, 0, 0);
        // The host's empty SET WINDOW at the end of its job.
        ASSERT_EQ(Host().Command({0x24, 0, 0, 0, 0, 0, 0, 0, 0, 0}).status, 0x00);
        EXPECT_EQ(Scanner().Scan().SidesDrawnAtFeed(), job.drawnAtFeed);
    }
}

} // namespace
} // namespace sim_tests
