// Drawing sides ahead of the take: a take gets the side it names whether drawn ahead or not, new
// drawings replace those not taken, and a drawing asked again is kept and not drawn twice.
#include "sim/engine/SheetPainter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "sim/image/GeneratedImage.h"

namespace sim {
namespace {

SideDrawing Colour(unsigned sheet, bool back, DWORD widthInches = 2) {
    SideDrawing drawing;
    drawing.window.id = back ? 0x80 : 0x00;
    drawing.window.xRes = 100;
    drawing.window.yRes = 100;
    drawing.window.width = widthInches * 1200;
    drawing.window.length = 3 * 1200;
    drawing.window.composition = 5;
    drawing.window.bitsPerPixel = 24;
    drawing.sheet = sheet;
    drawing.back = back;
    return drawing;
}

bool SameBytes(const MadeImage& image, const SideDrawing& drawing) {
    const MadeImage expected =
        MakeGeneratedImage(drawing.window, drawing.sheet, drawing.back, drawing.blank, drawing.pageLength);
    return image.size == expected.size && image.size > 0 && image.pixelsPerLine == expected.pixelsPerLine &&
           image.lines == expected.lines && std::memcmp(image.Data(), expected.Data(), image.size) == 0;
}

// Whatever was drawn ahead, a take gets the image of the side it names: the one drawn ahead
// when it matches, else one drawn for it.
TEST(SheetPainterTest, TakeGivesTheNamedSideWhetherDrawnAheadOrNot) {
    SheetPainter painter;
    painter.Ahead({Colour(2, false), Colour(2, true)});
    const struct {
        SideDrawing drawing;
    } cases[] = {{Colour(2, true)}, {Colour(2, false)}, {Colour(3, false)}, {Colour(2, true, 3)}};
    for (const auto& c : cases) {
        EXPECT_TRUE(SameBytes(painter.Take(c.drawing), c.drawing))
            << c.drawing.sheet << " " << c.drawing.back;
    }
}

// New drawings ahead replace those not taken; a painter that goes while it draws ends cleanly.
TEST(SheetPainterTest, AheadReplacesWhatWasNotTaken) {
    SheetPainter painter;
    painter.Ahead({Colour(1, false), Colour(1, true)});
    painter.Ahead({Colour(2, false)});
    EXPECT_TRUE(SameBytes(painter.Take(Colour(2, false)), Colour(2, false)));
    EXPECT_TRUE(SameBytes(painter.Take(Colour(1, true)), Colour(1, true)));
    painter.Ahead({Colour(3, false), Colour(3, true)});
}

// A drawing asked ahead again is kept, drawn or not, and not drawn twice; what a take finds no
// drawing for, it draws itself. WaitDrawn returns once every drawing asked is made.
TEST(SheetPainterTest, ADrawingAskedAgainIsKept) {
    SheetPainter painter;
    painter.Ahead({Colour(1, false), Colour(1, true)});
    ASSERT_TRUE(painter.WaitDrawn(std::chrono::seconds(30)));
    painter.Ahead({Colour(1, true), Colour(2, false)});
    painter.Ahead({Colour(1, true), Colour(2, false)});
    ASSERT_TRUE(painter.WaitDrawn(std::chrono::seconds(30)));
    EXPECT_TRUE(SameBytes(painter.Take(Colour(1, true)), Colour(1, true)));
    EXPECT_TRUE(SameBytes(painter.Take(Colour(2, false)), Colour(2, false)));
    EXPECT_EQ(painter.DrawnOnTake(), 0u);
    // The front of sheet 1 was not asked again: it went, and its take draws it.
    EXPECT_TRUE(SameBytes(painter.Take(Colour(1, false)), Colour(1, false)));
    EXPECT_EQ(painter.DrawnOnTake(), 1u);
}

} // namespace
} // namespace sim
