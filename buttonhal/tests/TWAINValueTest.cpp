// TWAIN numbers: fixed-point round trips, mixed arithmetic, saturation and division by zero.
#include <gtest/gtest.h>

#include "buttonhal/TWAINValue.h"

namespace {

TW_FIX32 Fix(int16_t whole, uint16_t frac) {
    TW_FIX32 fix{};
    fix.Whole = whole;
    fix.Frac = frac;
    return fix;
}

TEST(TWAINValue, Fix32RoundTripsAndRoundsHalfUp) {
    const CTWAINValue half = CTWAINValue::FromFix32(Fix(2, 0x8000));
    EXPECT_TRUE(half.IsFixed());
    EXPECT_EQ(half.Number(), 2 * 65536 + 0x8000);
    EXPECT_EQ(half.ToInt32(), 3);
    EXPECT_EQ(half.ToUInt16(), 3);
    EXPECT_EQ(CTWAINValue::FromFix32(Fix(-3, 0x4000)).ToInt32(), -3); // -2.75 rounds to -3
    const TW_FIX32 back = half.ToFix32();
    EXPECT_EQ(back.Whole, 2);
    EXPECT_EQ(back.Frac, 0x8000);
    const TW_FIX32 plain = CTWAINValue::Plain(300).ToFix32();
    EXPECT_EQ(plain.Whole, 300);
    EXPECT_EQ(plain.Frac, 0);
}

TEST(TWAINValue, MixedArithmeticTurnsThePlainOperandFixed) {
    const CTWAINValue one = CTWAINValue::Fixed(65536);
    const CTWAINValue sum = one + CTWAINValue::Plain(2);
    EXPECT_TRUE(sum.IsFixed());
    EXPECT_EQ(sum.Number(), 3 * 65536);
    EXPECT_EQ((CTWAINValue::Plain(5) - CTWAINValue::Plain(2)), CTWAINValue::Plain(3));
    EXPECT_EQ((CTWAINValue::Fixed(3 * 65536) * CTWAINValue::Fixed(2 * 65536)).Number(), 6 * 65536);
    EXPECT_EQ((CTWAINValue::Plain(3) * CTWAINValue::Fixed(2 * 65536)).Number(), 6 * 65536);
    // Every quotient is fixed: plain / plain, plain / fixed, fixed / plain integer.
    EXPECT_EQ((CTWAINValue::Plain(1) / CTWAINValue::Plain(4)).Number(), 16384);
    EXPECT_EQ((CTWAINValue::Plain(1) / CTWAINValue::Fixed(2 * 65536)).Number(), 32768);
    EXPECT_EQ((CTWAINValue::Fixed(65536) / 4).Number(), 16384);
    EXPECT_EQ((CTWAINValue::Plain(-7) / 2).Number(), -7 * 32768);
}

// A frame edge or resolution beyond what TW_FIX32 holds stays at its end instead of wrapping to a
// small or negative number.
TEST(TWAINValue, ConversionsSaturateInsteadOfWrapping) {
    const TW_FIX32 high = CTWAINValue::Fixed(int64_t{40000} * 65536).ToFix32();
    EXPECT_EQ(high.Whole, 32767);
    EXPECT_EQ(high.Frac, 0xFFFF);
    const TW_FIX32 low = CTWAINValue::Plain(-40000).ToFix32();
    EXPECT_EQ(low.Whole, -32768);
    EXPECT_EQ(low.Frac, 0);
    EXPECT_EQ(CTWAINValue::Plain(int64_t{1} << 40).ToInt32(), INT32_MAX);
    EXPECT_EQ(CTWAINValue::Fixed(-(int64_t{1} << 50)).ToInt32(), INT32_MIN);
    EXPECT_EQ((CTWAINValue::Plain(INT64_MAX) * CTWAINValue::Plain(4)).Number(), INT64_MAX);
}

TEST(TWAINValue, DivisionByZeroGivesZero) {
    EXPECT_EQ((CTWAINValue::Plain(5) / 0).Number(), 0);
    EXPECT_EQ((CTWAINValue::Plain(5) / CTWAINValue::Plain(0)).Number(), 0);
}

} // namespace
