// Reading the custom text of a scan record and the drop-out filter it chooses.
#include <gtest/gtest.h>

#include "buttonhal/ScanCustomText.h"

namespace {

// Keys may follow a space or a semicolon, and stray text before them is passed over. A number may
// have a space or a plus sign in front of it. AutoCrop appears twice, as 1 and then 0, and keeps
// 1.
TEST(ScanCustomText, KeysAreFoundAnywhereAndTheFirstCounts) {
    const ScanCustomText text =
        ParseScanCustomText("x AutoCrop=1;BDR= 3 RotateImage=+2 FlipBackSide=0 AutoCrop=0 Despeckle=-4");
    EXPECT_TRUE(text.bPresent);
    EXPECT_EQ(text.nAutoCrop, 1);
    EXPECT_EQ(text.nBDR, 3);
    EXPECT_EQ(text.nRotateImage, 2);
    EXPECT_EQ(text.nFlipBackSide, 0);
    EXPECT_EQ(text.nDespeckle, -4);
    EXPECT_EQ(text.nAutoDeskew, 0);
    EXPECT_FALSE(text.nColorDropout.has_value());
}

// FlipBackSide defaults to -1, so a missing key can be told apart from an explicit 0. A null text
// clears bPresent, while a text whose numbers can't be read still counts as present.
TEST(ScanCustomText, AbsentOrUnreadableNumbersKeepTheDefaults) {
    const ScanCustomText none = ParseScanCustomText(nullptr);
    EXPECT_FALSE(none.bPresent);
    EXPECT_EQ(none.nFlipBackSide, -1);
    EXPECT_FALSE(none.nBDR.has_value());
    const ScanCustomText bad = ParseScanCustomText("FlipBackSide=x BDR= ColorDropout=?");
    EXPECT_TRUE(bad.bPresent);
    EXPECT_EQ(bad.nFlipBackSide, -1);
    EXPECT_FALSE(bad.nBDR.has_value());
    // A present drop-out key without a number still turns the record's colour off.
    ASSERT_TRUE(bad.nColorDropout.has_value());
    // The record value 0x0000FF alone would choose red, so TWFT_NONE shows that the text's value
    // took over.
    EXPECT_EQ(DropOutFilter(0x0000FF, bad.nColorDropout), TWFT_NONE);
}

TEST(ScanCustomText, DropOutComesFromTheRecordUnlessTheTextNamesOne) {
    // Without a text value the record's colour must match exactly: 0x123456 chooses nothing. A
    // text value wins even when it names no filter, so 7 gives TWFT_NONE although the record says
    // blue.
    const struct {
        int32_t record;
        std::optional<int32_t> text;
        TW_UINT16 filter;
    } cases[] = {
        {0x0000FF, std::nullopt, TWFT_RED},
        {0x00FF00, std::nullopt, TWFT_GREEN},
        {0xFF0000, std::nullopt, TWFT_BLUE},
        {0x123456, std::nullopt, TWFT_NONE},
        {0x0000FF, 3, TWFT_BLUE},
        {0, 1, TWFT_RED},
        {0, 2, TWFT_GREEN},
        {0xFF0000, 7, TWFT_NONE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DropOutFilter(c.record, c.text), c.filter) << c.record;
    }
}

} // namespace
