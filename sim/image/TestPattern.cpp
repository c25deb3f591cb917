// The test pattern drawn line by line: the frame, the grey and colour bars, the label's glyphs,
// and the sizes of the image.
#include "sim/image/TestPattern.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace {

struct Rgb {
    BYTE r, g, b;
};

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kColourBars[8] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
// Holds each value from 0 to 15 once. RenderLine turns them into limits from 8 to 248, so the
// share of black dots follows the darkness: level 136 is below 7 of the 16 limits.
constexpr BYTE kDither[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Positions on the page in hundredths of an inch.
constexpr DWORD kFrame = 2;
constexpr DWORD kMargin = 30;
constexpr DWORD kGreyTop = 30;
constexpr DWORD kGreyBottom = 80;
constexpr DWORD kColourTop = 90;
constexpr DWORD kColourBottom = 140;
constexpr DWORD kBarWidth = 50;
constexpr DWORD kLabelTop = 160;
constexpr DWORD kCell = 20;
constexpr DWORD kGlyphRows = 7;
constexpr DWORD kGlyphColumns = 5;
// Five glyph columns and one empty one that separates the characters.
constexpr DWORD kCellsPerCharacter = 6;

// 5 x 7 glyphs, one byte a row, bit 4 the leftmost column.
struct Glyph {
    char c;
    BYTE rows[kGlyphRows];
};
// Covers just what PatternLabel can produce besides the space. In a row, 0x11 sets the two outer
// columns and 0x0E the three inner ones.
constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
};

// row must be below kGlyphRows; KindOf sees to that. A character without a glyph comes out as
// white space.
BYTE GlyphRow(char c, DWORD row) {
    for (const Glyph& glyph : kGlyphs) {
        if (glyph.c == c) {
            return glyph.rows[row];
        }
    }
    return 0; // the space
}

// The weights add up to 256, so a grey keeps its exact level and white stays 255; the 128 rounds
// to nearest. Pure red gives 77, pure green 149.
BYTE Grey(const Rgb& colour) {
    return static_cast<BYTE>((77u * colour.r + 150u * colour.g + 29u * colour.b + 128u) >> 8);
}

enum class Band { Blank, Frame, Plain, GreyBars, ColourBars, Label };

// What one line of the image shows: lines of the same kind are byte for byte the same.
struct LineKind {
    Band band = Band::Plain;
    DWORD labelRow = 0;
    DWORD ditherRow = 0;
    bool operator==(const LineKind&) const = default;
};

class PatternRenderer {
public:
    // m_u and m_v are the pixels and lines in a hundredth of an inch, rounded down: 300 gives 3.
    // The minimum of 1 keeps the divisions by bar and cell size from dividing by zero at
    // resolutions under 100.
    explicit PatternRenderer(const PatternSpec& spec)
        : m_spec(spec), m_label(PatternLabel(spec)), m_u(std::max<DWORD>(1, spec.xRes / 100)),
          m_v(std::max<DWORD>(1, spec.yRes / 100)), m_bytesPerLine(PatternBytesPerLine(spec)) {}

    // out must hold PatternBytes(spec) bytes. Only the line just above is compared, which pays off
    // because bands are many lines high; dithered lines inside the frame differ from one to the
    // next and are each drawn.
    void Render(BYTE* out) const {
        LineKind previous;
        const BYTE* previousLine = nullptr;
        for (DWORD y = 0; y < m_spec.lines; ++y) {
            BYTE* line = out + static_cast<ULONGLONG>(y) * m_bytesPerLine;
            const LineKind kind = KindOf(y);
            if (previousLine != nullptr && kind == previous) {
                std::memcpy(line, previousLine, m_bytesPerLine);
            } else {
                RenderLine(kind, line);
            }
            previous = kind;
            previousLine = line;
        }
    }

private:
    bool Dithered() const { return m_spec.bitsPerPixel == 1 && m_spec.composition == 1; }

    LineKind KindOf(DWORD y) const {
        LineKind kind;
        if (m_spec.blank) {
            kind.band = Band::Blank;
            return kind;
        }
        // The frame follows the image's own edges, not the page. Adding on the left instead of
        // subtracting from lines avoids wrapping below zero, so an image shorter than the frame is
        // all frame.
        if (y < kFrame * m_v || static_cast<ULONGLONG>(y) + kFrame * m_v >= m_spec.lines) {
            kind.band = Band::Frame;
            return kind;
        }
        // From here on positions are on the page, so a window set lower shows the part of the
        // pattern that lies there. The dither phase follows the page as well.
        const ULONGLONG py = static_cast<ULONGLONG>(y) + m_spec.top;
        kind.ditherRow = Dithered() ? static_cast<DWORD>(py % 4) : 0;
        if (py >= kGreyTop * m_v && py < kGreyBottom * m_v) {
            kind.band = Band::GreyBars;
        } else if (py >= kColourTop * m_v && py < kColourBottom * m_v) {
            kind.band = Band::ColourBars;
        } else if (py >= kLabelTop * m_v && (py - kLabelTop * m_v) / (kCell * m_v) < kGlyphRows) {
            kind.band = Band::Label;
            kind.labelRow = static_cast<DWORD>((py - kLabelTop * m_v) / (kCell * m_v));
        }
        return kind;
    }

    Rgb Colour(const LineKind& kind, DWORD x) const {
        if (kind.band == Band::Blank) {
            return kWhite;
        }
        if (kind.band == Band::Frame || x < kFrame * m_u ||
            static_cast<ULONGLONG>(x) + kFrame * m_u >= m_spec.pixelsPerLine) {
            return kBlack;
        }
        const ULONGLONG px = static_cast<ULONGLONG>(x) + m_spec.left;
        // Also guards the subtraction below, which would wrap left of the margin.
        if (kind.band == Band::Plain || px < kMargin * m_u) {
            return kWhite;
        }
        const ULONGLONG inside = px - kMargin * m_u;
        switch (kind.band) {
        case Band::GreyBars: {
            // Sixteen levels from 0 to 255 in steps of 17, starting again after the sixteenth bar:
            // bar 5 is 85, bar 16 is 0.
            const BYTE level = static_cast<BYTE>((inside / (kBarWidth * m_u)) % 16 * 17);
            return {level, level, level};
        }
        case Band::ColourBars:
            return kColourBars[(inside / (kBarWidth * m_u)) % 8];
        case Band::Label: {
            // At 300 pixels an inch a cell is 60 pixels wide. With 800 inside, the cell is 13, so
            // character 2, column 1; in the label "7 F" that is the F, black in glyph row 0 (0x1F)
            // and white in row 1 (0x10).
            const ULONGLONG cell = inside / (kCell * m_u);
            const ULONGLONG character = cell / kCellsPerCharacter;
            const DWORD column = static_cast<DWORD>(cell % kCellsPerCharacter);
            if (character >= m_label.size() || column >= kGlyphColumns) {
                return kWhite;
            }
            const BYTE row = GlyphRow(m_label[character], kind.labelRow);
            return (row & (0x10 >> column)) != 0 ? kBlack : kWhite;
        }
        default:
            return kWhite;
        }
    }

    void RenderLine(const LineKind& kind, BYTE* line) const {
        const DWORD pixels = m_spec.pixelsPerLine;
        if (m_spec.bitsPerPixel == 1) {
            // The loop only sets bits, so the line is cleared first; a set bit is black, the
            // highest bit is the leftmost pixel, and spare bits at the end stay 0.
            std::memset(line, 0, m_bytesPerLine);
            const DWORD ditherColumn = static_cast<DWORD>(m_spec.left % 4);
            for (DWORD x = 0; x < pixels; ++x) {
                const BYTE level = Grey(Colour(kind, x));
                // Without dithering the limit is 128, so the red bar (77) turns black and the
                // green one (149) white. With it, black is below even the lowest limit and white
                // above the highest, so frame and background stay solid.
                const BYTE limit =
                    Dithered() ? static_cast<BYTE>(16 * kDither[kind.ditherRow][(ditherColumn + x) % 4] + 8)
                               : BYTE{128};
                if (level < limit) {
                    line[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
                }
            }
        } else if (m_spec.bitsPerPixel == 8) {
            for (DWORD x = 0; x < pixels; ++x) {
                line[x] = Grey(Colour(kind, x));
            }
        } else {
            for (DWORD x = 0; x < pixels; ++x) {
                const Rgb colour = Colour(kind, x);
                line[3 * x] = colour.r;
                line[3 * x + 1] = colour.g;
                line[3 * x + 2] = colour.b;
            }
        }
    }

    // A reference, so the spec must outlive the renderer; RenderPattern uses the renderer within
    // one expression.
    const PatternSpec& m_spec;
    const std::string m_label;
    const DWORD m_u;
    const DWORD m_v;
    const DWORD m_bytesPerLine;
};

} // namespace

std::string PatternLabel(const PatternSpec& spec) {
    return std::to_string(spec.sheet) + (spec.back ? " B" : " F");
}

// Must agree with the branches of RenderLine, where any depth other than 1 or 8 is written as
// three bytes a pixel. Ten 1-bit pixels take 2 bytes.
DWORD PatternBytesPerLine(const PatternSpec& spec) {
    switch (spec.bitsPerPixel) {
    case 1:
        return (spec.pixelsPerLine + 7) / 8;
    case 8:
        return spec.pixelsPerLine;
    default:
        return spec.pixelsPerLine * 3;
    }
}

ULONGLONG PatternBytes(const PatternSpec& spec) {
    // Widened before multiplying, as a tall colour image can pass 32 bits.
    return static_cast<ULONGLONG>(PatternBytesPerLine(spec)) * spec.lines;
}

void RenderPattern(const PatternSpec& spec, BYTE* out) {
    PatternRenderer(spec).Render(out);
}

Bytes PatternImage(const PatternSpec& spec) {
    Bytes image(PatternBytes(spec));
    RenderPattern(spec, image.data());
    return image;
}

} // namespace sim
