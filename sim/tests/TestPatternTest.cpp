// The generated sheets' picture, recomputed pixel by pixel from its rule as the header states it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "sim/image/TestPattern.h"

namespace {

using sim::PatternSpec;

// The 5 x 7 dots of the characters a label can hold, written down afresh from the glyph shapes.
std::array<BYTE, 7> Dots(char c) {
    switch (c) {
    case '0':
        return {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E};
    case '1':
        return {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E};
    case '2':
        return {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F};
    case '3':
        return {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E};
    case '4':
        return {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02};
    case '5':
        return {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E};
    case '6':
        return {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E};
    case '7':
        return {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08};
    case '8':
        return {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E};
    case '9':
        return {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C};
    case 'F':
        return {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10};
    case 'B':
        return {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E};
    // The space in a label such as "3 F" lands here, and its all-zero rows draw nothing but still
    // take up a character's width.
    default:
        return {};
    }
}

struct Colour {
    int r, g, b;
};

// Works out one pixel from its place in the image, testing areas in order of precedence: a blank
// sheet has not even a frame, the frame covers everything else, and what no area claims is white.
// The frame follows the image's edges, while the rest is placed on the page.
Colour PixelColour(const PatternSpec& s, long x, long y) {
    if (s.blank) {
        return {255, 255, 255};
    }
    // A unit is a hundredth of an inch in whole pixels: 3 at 300 dpi. At 50 dpi the division gives
    // 0, so the floor of 1 keeps the divisions below from dividing by zero.
    const long u = std::max(1, s.xRes / 100);
    const long v = std::max(1, s.yRes / 100);
    if (x < 2 * u || x >= long(s.pixelsPerLine) - 2 * u || y < 2 * v || y >= long(s.lines) - 2 * v) {
        return {0, 0, 0};
    }
    // Adding the window's offset gives page coordinates, so a moved window shows another part of
    // the same picture. With left 7, the column at x = 23 is the first past the 30-unit margin.
    const long px = x + long(s.left);
    const long py = y + long(s.top);
    if (px < 30 * u) {
        return {255, 255, 255};
    }
    // The margin has returned already, so the difference is never negative. At 100 dpi, px = 397
    // gives k = 367 / 50 = 7.
    const long k = (px - 30 * u) / (50 * u);
    if (py >= 30 * v && py < 80 * v) {
        // Sixteen steps of 17 run exactly from 0 to 255, then start again at black.
        const int level = int(k % 16) * 17;
        return {level, level, level};
    }
    if (py >= 90 * v && py < 140 * v) {
        static const Colour bars[8] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                       {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
        return bars[k % 8];
    }
    if (py >= 160 * v) {
        // Each dot is a square of 20 units, and c and r count dots from the label's top left
        // corner. A character takes six columns, five of dots and one of gap, so c = 13 is column
        // 1 of the third character.
        const long c = (px - 30 * u) / (20 * u);
        const long r = (py - 160 * v) / (20 * v);
        const std::string label = std::to_string(s.sheet) + (s.back ? " B" : " F");
        // The bounds on r and c / 6 must come before the lookup, since they keep both indexes
        // inside the label and the glyph's seven rows.
        if (r < 7 && c / 6 < long(label.size()) && c % 6 < 5 &&
            (Dots(label[c / 6])[r] & (0x10 >> (c % 6))) != 0) {
            return {0, 0, 0};
        }
    }
    return {255, 255, 255};
}

// Packs the colours as the image's bytes, top line first. Each line starts in a fresh vector, so a
// 1-bit line fills up its last byte with zeros: 237 pixels take 30 bytes.
sim::Bytes Reference(const PatternSpec& s) {
    static const int dither[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    sim::Bytes image;
    for (long y = 0; y < long(s.lines); ++y) {
        sim::Bytes line;
        for (long x = 0; x < long(s.pixelsPerLine); ++x) {
            const Colour c = PixelColour(s, x, y);
            // The weights add up to 256 and 128 rounds to nearest, so white stays 255 and pure red
            // gives 19763 / 256 = 77.
            const int grey = (77 * c.r + 150 * c.g + 29 * c.b + 128) / 256;
            if (s.bitsPerPixel == 24) {
                line.insert(line.end(), {BYTE(c.r), BYTE(c.g), BYTE(c.b)});
            } else if (s.bitsPerPixel == 8) {
                line.push_back(BYTE(grey));
            } else {
                if (x % 8 == 0) {
                    line.push_back(0);
                }
                const long px = x + long(s.left);
                const long py = y + long(s.top);
                // The halftone limits run from 8 to 248, so black always sets its bit and white
                // never does. Grey 119 sets it where the matrix holds 7 or more, 9 cells of 16.
                // Page coordinates keep the matrix in step when the window moves.
                const int limit = s.composition == 1 ? 16 * dither[py % 4][px % 4] + 8 : 128;
                if (grey < limit) {
                    // A set bit is a dark pixel, and the leftmost pixel is the highest bit.
                    line.back() |= BYTE(0x80 >> (x % 8));
                }
            }
        }
        image.insert(image.end(), line.begin(), line.end());
    }
    return image;
}

PatternSpec Spec(unsigned sheet, bool back, DWORD pixels, DWORD lines, BYTE bits, BYTE composition, WORD res,
                 DWORD left = 0, DWORD top = 0) {
    PatternSpec spec;
    spec.sheet = sheet;
    spec.back = back;
    spec.pixelsPerLine = pixels;
    spec.lines = lines;
    spec.bitsPerPixel = bits;
    spec.composition = composition;
    spec.xRes = res;
    spec.yRes = res;
    spec.left = left;
    spec.top = top;
    return spec;
}

TEST(TestPatternTest, EveryByteFollowsTheRule) {
    const PatternSpec cases[] = {
        Spec(3, false, 400, 320, 24, 5, 100),       // colour, the whole picture at 1 inch = 100 px
        Spec(12, true, 300, 250, 8, 2, 100, 7, 11), // grey, the window moved on the page
        Spec(7, false, 237, 230, 1, 0, 100),        // line art, a width that ends inside a byte
        Spec(7, true, 13, 21, 1, 1, 100, 3, 150),   // halftone, odd width and offsets
        Spec(1, false, 1, 1, 24, 5, 50),            // one pixel: frame only
        Spec(5, true, 64, 0, 8, 2, 200),            // no lines at all
    };
    std::vector<PatternSpec> all(std::begin(cases), std::end(cases));
    for (const PatternSpec& spec : cases) {
        PatternSpec blank = spec; // the same geometries with nothing printed
        blank.blank = true;
        all.push_back(blank);
    }
    for (const PatternSpec& spec : all) {
        SCOPED_TRACE(sim::PatternLabel(spec) + (spec.blank ? " blank " : " ") +
                     std::to_string(spec.pixelsPerLine) + "x" + std::to_string(spec.lines) + "x" +
                     std::to_string(spec.bitsPerPixel));
        const sim::Bytes image = sim::PatternImage(spec);
        // The size is asserted first, so a wrong length stops the test here and is not reported
        // merely as differing bytes.
        ASSERT_EQ(image.size(), sim::PatternBytes(spec));
        EXPECT_TRUE(image == Reference(spec));
    }
}

TEST(TestPatternTest, LineLayoutAndLabels) {
    EXPECT_EQ(sim::PatternBytesPerLine(Spec(1, false, 13, 1, 1, 0, 200)), 2u);
    EXPECT_EQ(sim::PatternBytesPerLine(Spec(1, false, 16, 1, 1, 0, 200)), 2u);
    EXPECT_EQ(sim::PatternBytesPerLine(Spec(1, false, 13, 1, 8, 2, 200)), 13u);
    EXPECT_EQ(sim::PatternBytesPerLine(Spec(1, false, 13, 1, 24, 5, 200)), 39u);
    EXPECT_EQ(sim::PatternBytes(Spec(1, false, 2550, 3300, 24, 5, 300)), 2550ull * 3 * 3300);
    EXPECT_EQ(sim::PatternLabel(Spec(3, false, 1, 1, 24, 5, 200)), "3 F");
    EXPECT_EQ(sim::PatternLabel(Spec(12, true, 1, 1, 24, 5, 200)), "12 B");

    // The sides and sheets differ where the label is drawn, and only there.
    const sim::Bytes front = sim::PatternImage(Spec(3, false, 400, 320, 8, 2, 100));
    const sim::Bytes back = sim::PatternImage(Spec(3, true, 400, 320, 8, 2, 100));
    const sim::Bytes other = sim::PatternImage(Spec(4, false, 400, 320, 8, 2, 100));
    const std::size_t labelStart = 160 * 400;
    EXPECT_TRUE(std::equal(front.begin(), front.begin() + labelStart, back.begin()));
    EXPECT_FALSE(std::equal(front.begin() + labelStart, front.end(), back.begin() + labelStart));
    EXPECT_FALSE(std::equal(front.begin() + labelStart, front.end(), other.begin() + labelStart));
}

} // namespace
