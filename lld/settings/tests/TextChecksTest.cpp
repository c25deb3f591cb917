// ParseGamma and ParseMatrix, and the locale-free numbers of Range settings.
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "SettingsFixture.h"
#include "lld/settings/validation/RangeNumbers.h"

namespace settings_tests {
namespace {

// The array parsers are called on a settings object and report the reason for a refusal in the
// log, so their tests need this fixture. The RangeNumbers functions are free functions and are
// tested without it.
class TextChecksTest : public SettingsTest {
protected:
    CTestSettings m_Settings;
};

TEST_F(TextChecksTest, AToneTableSpreadOverIndentedLinesIsOneTable) {
    BYTE abyTable[512];
    // The fill differs from the expected value at every index but 0xEE, so an entry that was never
    // written shows up.
    std::memset(abyTable, 0xEE, sizeof(abyTable));
    std::u16string strTable = IdentityGamma();
    // The element text as the store hands it out: without the surrounding white space.
    strTable = strTable.substr(strTable.find(u"0x"));
    // Cuts just behind the last entry, as the 4 is the length of 0xFF; line breaks and indentation
    // between entries stay.
    strTable.resize(strTable.rfind(u"0xFF") + 4);
    ASSERT_TRUE(m_Settings.ParseGamma(strTable.c_str(), abyTable));
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(abyTable[i], i);
    }
}

TEST_F(TextChecksTest, MalformedToneTablesAreRefusedWithTheirReason) {
    // 256 entries of four characters and 255 separators make 1279 characters.
    std::u16string strTable;
    for (int i = 0; i < 256; ++i) {
        strTable += i == 0 ? u"0x7f" : u" 0x7f";
    }
    BYTE abyTable[512] = {};
    ASSERT_TRUE(m_Settings.ParseGamma(strTable.c_str(), abyTable));
    EXPECT_EQ(abyTable[255], 0x7F);

    struct Case {
        std::u16string strText;
        const char16_t* pszMessage;
    };
    std::u16string strUpperX = strTable;
    strUpperX[1] = u'X';
    std::u16string strBadDigit = strTable;
    strBadDigit[2] = u'g';
    // The first 1274 characters are exactly 255 whole entries (255 * 4 + 254), so only the length
    // can be at fault. The leading space gives 1280 characters, which pass the length check, but
    // moves every entry off its expected position.
    const Case kCases[] = {
        {strTable.substr(0, 1274), u"ParseGamma failed because of wrong string length"},
        {u"", u"ParseGamma failed because of wrong string length"},
        {strUpperX, u"ParseGamma failed because of bad value"},
        {strBadDigit, u"ParseGamma failed because of bad value"},
        {u" " + strTable, u"ParseGamma failed because of bad value"},
    };
    for (const Case& testCase : kCases) {
        // Several cases expect the same message, so an entry left by the previous case could
        // satisfy this one.
        m_Log.Log().Clear();
        std::memset(abyTable, 0xEE, sizeof(abyTable));
        EXPECT_FALSE(m_Settings.ParseGamma(testCase.strText.c_str(), abyTable));
        EXPECT_TRUE(Logged(testCase.pszMessage));
        EXPECT_EQ(abyTable[0], 0xEE) << "a refused table leaves the output alone";
    }
    // The text is the valid table, which leaves the null output as the only reason to refuse.
    EXPECT_FALSE(m_Settings.ParseGamma(strTable.c_str(), nullptr));
    EXPECT_TRUE(Logged(u"ParseGamma failed because of invalid pbyData"));
}

TEST_F(TextChecksTest, MatricesReadNineTwelveBitItems) {
    WORD awMatrix[9] = {};
    // The line break is two characters, so this text has 54 characters instead of the 53 with
    // single spaces, and is still read as nine items.
    ASSERT_TRUE(
        m_Settings.ParseMatrix(u"0x12B 0x24B 0x072\r\n0x12B 0x24B 0x072 0x12B 0x24B 0xFFF", awMatrix));
    EXPECT_EQ(awMatrix[0], 0x12B);
    EXPECT_EQ(awMatrix[2], 0x072);
    EXPECT_EQ(awMatrix[8], 0xFFF);

    // Eight items, 47 characters. The three refusals log different messages, so the log need not
    // be cleared between them.
    EXPECT_FALSE(m_Settings.ParseMatrix(u"0x12B 0x24B 0x072 0x12B 0x24B 0x072 0x12B 0x24B", awMatrix));
    EXPECT_TRUE(Logged(u"ParseMatrix failed because of wrong string length"));
    EXPECT_FALSE(m_Settings.ParseMatrix(u"0x12B 0x24B 0x072 0x12B 0y24B 0x072 0x12B 0x24B 0x072", awMatrix));
    EXPECT_TRUE(Logged(u"ParseMatrix failed because of bad value"));
    EXPECT_FALSE(m_Settings.ParseMatrix(u"0x12B 0x24B 0x072 0x12B 0x24B 0x072 0x12B 0x24B 0x072", nullptr));
    EXPECT_TRUE(Logged(u"ParseMatrix failed because of invalid pMatrix"));
}

TEST(RangeNumbers, LeadingNumbersAreReadWithAPointWhateverTheLocale) {
    struct Case {
        const char16_t* pszText;
        double dValue;
    };
    // Reading stops at the first character that does not continue a decimal number: 1e drops the
    // unfinished exponent, 0x10 yields its leading zero, and 2,5 yields 2 even where the comma is
    // the decimal sign. Without a leading number the result is 0.
    const Case kCases[] = {
        {u"1.7", 1.7}, {u"  -2.5e1x", -25.0}, {u"+.5", 0.5}, {u"7.", 7.0},   {u"1e", 1.0},  {u"abc", 0.0},
        {u"", 0.0},    {u"inf", 0.0},         {u"nan", 0.0}, {u"0x10", 0.0}, {u"2,5", 2.0}, {u"-", 0.0},
        {u".", 0.0},   {u"3e+2", 300.0},
    };
    const char* pszOld = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string behind the returned pointer.
    const std::string strOld = pszOld != nullptr ? pszOld : "C";
    // A locale with a decimal comma, where one is installed, must not change the reading.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const Case& testCase : kCases) {
        EXPECT_DOUBLE_EQ(ReadLeadingNumber(testCase.pszText), testCase.dValue) << std::string(
            testCase.pszText, testCase.pszText + std::char_traits<char16_t>::length(testCase.pszText));
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // loop uses EXPECT, which lets a failing case still get here.
    std::setlocale(LC_NUMERIC, strOld.c_str());
    EXPECT_TRUE(std::isinf(ReadLeadingNumber(u"1e999")));
    EXPECT_EQ(ReadLeadingNumber(nullptr), 0.0);
}

TEST(RangeNumbers, ScalingClampsBeforeItMultiplies) {
    EXPECT_EQ(ScaleToMillionths(1.7), 1700000);
    // -1.9 millionths become -1: the fraction is cut towards zero, not rounded down to -2.
    EXPECT_EQ(ScaleToMillionths(-0.0000019), -1);
    // Converting a double beyond the 64-bit range to an integer is undefined, hence the limit of
    // 4.6e18 either way. Even the distance between both limits, 9.2e18, still fits a LONGLONG.
    EXPECT_EQ(ScaleToMillionths(std::numeric_limits<double>::infinity()), 4600000000000000000LL);
    EXPECT_EQ(ScaleToMillionths(-1e300), -4600000000000000000LL);
    EXPECT_EQ(ScaleToMillionths(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(RangeNumbers, ReplacementsAreWrittenWithTheDecimalsOfMinimumAndStep) {
    struct Case {
        LONGLONG llValue;
        LONGLONG llMinimum;
        LONGLONG llStep;
        const char16_t* pszText;
    };
    // Values are in millionths. The finer of minimum and step sets the decimals: step 0.1 turns 4
    // into 4.0, while minimum -1.5 with step 1 still needs one decimal.
    const Case kCases[] = {
        {255000000, 1000000, 1000000, u"255"}, {4000000, 500000, 100000, u"4.0"},
        {700000, 500000, 100000, u"0.7"},      {1250000, 1000000, 250000, u"1.25"},
        {2000000, 0, 500000, u"2.0"},          {-1500000, -1500000, 1000000, u"-1.5"},
        {1000001, 1000001, 1, u"1.000001"},    {4600000000000000000LL, 0, 1000000, u"4600000000000"},
    };
    for (const Case& testCase : kCases) {
        EXPECT_EQ(FormatRangeValue(testCase.llValue, testCase.llMinimum, testCase.llStep), testCase.pszText);
    }
}

TEST(RangeNumbers, ValuesOffTheGridFallToTheGridPointBelow) {
    EXPECT_TRUE(FitToRange(1700000, 500000, 4000000, 100000).bAccepted);
    // The grid starts at the minimum, not at zero: 770000 - 500000 = 270000 holds two whole steps
    // of 100000, giving 500000 + 200000 = 700000.
    EXPECT_EQ(FitToRange(770000, 500000, 4000000, 100000).llReplacement, 700000);
    EXPECT_EQ(FitToRange(4250000, 500000, 4000000, 100000).llReplacement, 4000000);
    // A value below the minimum is replaced by the minimum, here across the widest possible
    // distance.
    EXPECT_EQ(
        FitToRange(-4600000000000000000LL, 4600000000000000000LL, 4600000000000000000LL, 1).llReplacement,
        4600000000000000000LL);
    // The maximum itself can be off the grid: the distance 9200000000000000000 leaves 2 when
    // divided by 3, so the value drops by 2.
    const RangeFit fit = FitToRange(4600000000000000000LL, -4600000000000000000LL, 4600000000000000000LL, 3);
    EXPECT_FALSE(fit.bAccepted);
    EXPECT_EQ(fit.llReplacement, 4599999999999999998LL);
}

} // namespace
} // namespace settings_tests
