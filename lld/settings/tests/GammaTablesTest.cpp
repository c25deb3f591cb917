// The tone tables: the curve, the finished table, the tables handed out per side and composition,
// and ParseGammaTables on the built-in document and on small documents of several sources.
#include <cstring>
#include <string>

#include "SettingsFixture.h"
#include "lld/settings/tone/GammaTables.h"
#include "platform/text/format.h"

namespace settings_tests {
namespace {

// The mark is 170 as a number. No expected brightness or clip level here equals it, and the two
// table entries compared with it would be 0 and 255 in an identity table, so a stray write cannot
// pass for an untouched output.
constexpr BYTE kUntouched = 0xAA;

// Initialised by position: brightness, contrast, low clip, high clip, gamma. Reordering the fields
// of GammaParamRecord would therefore change these values silently. A low clip of 0 and a high
// clip of 255 cut nothing off, which lets a test change one field and see that field's effect
// alone.
GammaParamRecord Neutral() {
    return GammaParamRecord{128, 128, 0, 255, 1.0};
}

// Runs through the whole input range, since an error of one at a single level would be enough to
// break the identity that the table tests build on.
TEST(CalcGammaValueTest, NeutralParametersGiveTheIdentity) {
    for (int iLevel = 0; iLevel < 256; ++iLevel) {
        EXPECT_EQ(CalcGammaValue(iLevel, 128, 128, 1.0), iLevel) << iLevel;
    }
}

TEST(CalcGammaValueTest, CurvePointsComputedByHand) {
    struct Case {
        BYTE byBrightness;
        BYTE byContrast;
        double dGamma;
        int iLevel;
        int iExpected;
    };
    // The expected values are cut down, not rounded. Gamma 2.2 at level 1 is 255 * (1/255)^(1/2.2)
    // = 20.5 and gives 20; brightness 60 at level 255 is 255 * 60 / 128 = 119.5 and gives 119.
    // Brightness 200 starts from (200 - 128) * 255 / 128 = 143.4 at level 0 and still ends at 255.
    const Case cases[] = {
        // Gamma 2.2 alone.
        {128, 128, 2.2, 0, 0},
        {128, 128, 2.2, 1, 20},
        {128, 128, 2.2, 16, 72},
        {128, 128, 2.2, 64, 136},
        {128, 128, 2.2, 128, 186},
        {128, 128, 2.2, 192, 224},
        {128, 128, 2.2, 255, 255},
        // Brightness up lifts the dark end, brightness down scales toward black.
        {200, 128, 1.0, 0, 143},
        {200, 128, 1.0, 64, 171},
        {200, 128, 1.0, 128, 199},
        {200, 128, 1.0, 255, 255},
        {60, 128, 1.0, 0, 0},
        {60, 128, 1.0, 64, 30},
        {60, 128, 1.0, 128, 60},
        {60, 128, 1.0, 255, 119},
        // Contrast steepens or flattens the curve about the middle.
        {128, 200, 1.0, 0, 0},
        {128, 200, 1.0, 64, 26},
        {128, 200, 1.0, 100, 73},
        {128, 200, 1.0, 128, 128},
        {128, 200, 1.0, 160, 189},
        {128, 200, 1.0, 255, 255},
        {128, 60, 1.0, 0, 0},
        {128, 60, 1.0, 64, 92},
        {128, 60, 1.0, 100, 113},
        {128, 60, 1.0, 128, 127},
        {128, 60, 1.0, 160, 143},
        {128, 60, 1.0, 255, 255},
    };
    for (const Case& c : cases) {
        // The casts to int matter for the message: a BYTE put into a stream prints as a character,
        // not as a number.
        EXPECT_EQ(CalcGammaValue(c.iLevel, c.byBrightness, c.byContrast, c.dGamma), c.iExpected)
            << "brightness " << int(c.byBrightness) << " contrast " << int(c.byContrast) << " gamma "
            << c.dGamma << " level " << c.iLevel;
    }
}

// No particular value is demanded for such a gamma, just one between 0 and 255. That bound is what
// callers rely on when the result goes into a BYTE table. The levels take both ends of the range,
// their neighbours and the middle.
TEST(CalcGammaValueTest, GammaOfZeroOrBelowStaysInRange) {
    for (double dGamma : {0.0, -1.0, -0.5}) {
        for (int iLevel : {0, 1, 128, 254, 255}) {
            const int iValue = CalcGammaValue(iLevel, 128, 128, dGamma);
            EXPECT_GE(iValue, 0) << dGamma << " " << iLevel;
            EXPECT_LE(iValue, 255) << dGamma << " " << iLevel;
        }
    }
}

// BuildGammaTable reads its input from the same array that it writes the result to, so a test has
// to fill the table again before a second build.
void FillIdentity(BYTE* pbyTable) {
    for (int i = 0; i < 256; ++i) {
        pbyTable[i] = static_cast<BYTE>(i);
    }
}

// A finished entry k is 255 minus the curve value at 255 - k. With an identity table and a neutral
// curve that is 255 - (255 - k) = k, so mirroring and inverting cancel out and the table comes
// back as it went in.
TEST(BuildGammaTableTest, IdentityWithNeutralParametersStaysTheIdentity) {
    BYTE abyTable[256];
    FillIdentity(abyTable);
    BuildGammaTable(abyTable, Neutral());
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(abyTable[i], i) << i;
    }
}

TEST(BuildGammaTableTest, ClipLevelsShowAtTheMirroredPositions) {
    // Black level 10: the curve values 0 to 9 become 0, which after mirroring and inverting are
    // the entries 246 to 255, all 255. White level 245 turns 246 to 255 into 255: entries 0 to 9.
    GammaParamRecord record = Neutral();
    record.byLowClip = 10;
    BYTE abyTable[256];
    FillIdentity(abyTable);
    BuildGammaTable(abyTable, record);
    for (int k = 0; k < 256; ++k) {
        // The clip level itself is kept. Entry 245 comes from curve value 10, which is not below
        // 10, and stays 245; entry 246 comes from 9, which becomes 0 and then 255 after the
        // inversion.
        EXPECT_EQ(abyTable[k], k >= 246 ? 255 : k) << k;
    }

    record = Neutral();
    record.byHighClip = 245;
    // The first build has overwritten the table, so it must be an identity again. Otherwise the
    // low clip of the first half would still show in the second.
    FillIdentity(abyTable);
    BuildGammaTable(abyTable, record);
    for (int k = 0; k < 256; ++k) {
        // Entry 9 comes from curve value 246, which is above 245, becomes 255 and is inverted to
        // 0. Entry 10 comes from 245 itself and stays 10.
        EXPECT_EQ(abyTable[k], k <= 9 ? 0 : k) << k;
    }
}

TEST(BuildGammaTableTest, AppliesTheCurveOnTopOfTheDocumentTableThenReverses) {
    // A document table that inverts, with brightness 200: entry i is the curve of 255 - i, and the
    // finished entry k is 255 minus the curve of k.
    GammaParamRecord record = Neutral();
    record.byBrightness = 200;
    BYTE abyTable[256];
    for (int i = 0; i < 256; ++i) {
        abyTable[i] = static_cast<BYTE>(255 - i);
    }
    BuildGammaTable(abyTable, record);
    for (int k = 0; k < 256; ++k) {
        // The two reversals of order cancel: entry k is taken from document entry 255 - k, and the
        // inverting document table holds k there. What remains is the curve of k, subtracted from
        // 255.
        EXPECT_EQ(abyTable[k], 255 - CalcGammaValue(k, 200, 128, 1.0)) << k;
    }
    // Fixed numbers, because the loop above takes its expectation from CalcGammaValue and would
    // follow a change in that function. Entry 0 is the curve of 0, lifted to 143, and so 112;
    // entry 64 is 255 - 171 = 84.
    EXPECT_EQ(abyTable[0], 255 - 143);
    EXPECT_EQ(abyTable[64], 255 - 171);
}

// The tests compare addresses inside m_Settings, so the expected pointers have to come from this
// same object. GoogleTest makes a new fixture for each test, which keeps a changed
// m_byAlternateSet from reaching another test.
class GetGammaTableTest : public SettingsTest {
protected:
    CTestSettings m_Settings;
};

TEST_F(GetGammaTableTest, PicksTheSlotsOfTheComposition) {
    struct Case {
        bool bFront;
        BYTE byComposition;
        GammaTableBlock* pBlock;
        bool bColor;
        BYTE* pbySingle;
    };
    // Composition 0 selects the mono table, 1 and 2 the gray one, 3 and 5 the three colour tables.
    // In the rows with a single table, red, green and blue must all point to that one table, so a
    // caller can use the three pointers without asking for the composition. pbySingle is null in
    // the colour rows because it is not read there.
    const Case cases[] = {
        {true, 0, &m_Settings.m_FrontGamma1, false, m_Settings.m_FrontGamma1.abyMono},
        {true, 1, &m_Settings.m_FrontGamma1, false, m_Settings.m_FrontGamma1.abyGray},
        {true, 2, &m_Settings.m_FrontGamma1, false, m_Settings.m_FrontGamma1.abyGray},
        {true, 3, &m_Settings.m_FrontGamma1, true, nullptr},
        {true, 5, &m_Settings.m_FrontGamma1, true, nullptr},
        {false, 0, &m_Settings.m_BackGamma1, false, m_Settings.m_BackGamma1.abyMono},
        {false, 5, &m_Settings.m_BackGamma1, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "front " << c.bFront << " composition " << int(c.byComposition));
        // Reset for each case, so that a pointer left from the row before cannot satisfy the
        // checks when GetGammaTable fails to set it.
        BYTE* pbyRed = nullptr;
        BYTE* pbyGreen = nullptr;
        BYTE* pbyBlue = nullptr;
        WORD wSize = 0;
        m_Settings.GetGammaTable(&pbyRed, &pbyGreen, &pbyBlue, &wSize, c.bFront, c.byComposition);
        EXPECT_EQ(wSize, 256);
        if (c.bColor) {
            EXPECT_EQ(pbyRed, c.pBlock->abyRed);
            EXPECT_EQ(pbyGreen, c.pBlock->abyGreen);
            EXPECT_EQ(pbyBlue, c.pBlock->abyBlue);
        } else {
            EXPECT_EQ(pbyRed, c.pbySingle);
            EXPECT_EQ(pbyGreen, c.pbySingle);
            EXPECT_EQ(pbyBlue, c.pbySingle);
        }
    }
}

// One back and one front request, one gray and one colour, show that the switch to the second set
// applies to both sides and does not change how the composition picks a slot.
TEST_F(GetGammaTableTest, TheAlternateSetAnswersFromSetTwo) {
    m_Settings.m_byAlternateSet = 1;
    BYTE* pbyRed = nullptr;
    BYTE* pbyGreen = nullptr;
    BYTE* pbyBlue = nullptr;
    WORD wSize = 0;
    m_Settings.GetGammaTable(&pbyRed, &pbyGreen, &pbyBlue, &wSize, false, 2);
    EXPECT_EQ(pbyRed, m_Settings.m_BackGamma2.abyGray);
    m_Settings.GetGammaTable(&pbyRed, &pbyGreen, &pbyBlue, &wSize, true, 5);
    EXPECT_EQ(pbyBlue, m_Settings.m_FrontGamma2.abyBlue);
}

// Scratch outputs as ConvertXmlToSettings hands them in, filled with a mark so that what the
// parse leaves alone shows.
struct GammaScratch {
    GammaScratch() {
        std::memset(aBlocks, kUntouched, sizeof(aBlocks));
        // The cast to void* marks the bytewise fill of a class type as intended. dGamma holds an
        // arbitrary bit pattern afterwards, which is why the checks for untouched records read the
        // byte fields.
        std::memset(static_cast<void*>(aRecords), kUntouched, sizeof(aRecords));
    }
    // The four blocks and four record rows go in the same order, so one index serves both: twice
    // the set, counted from 0, plus 1 for the back. The scratch is not refilled here; what an
    // earlier call wrote remains until a later one overwrites it.
    bool Parse(CScannerSettings_Eng& engine, SettingsStore& store) {
        return engine.ParseGammaTables(&store, &aBlocks[0], &aBlocks[1], &aBlocks[2], &aBlocks[3],
                                       aRecords[0], aRecords[1], aRecords[2], aRecords[3]);
    }
    // Set 1 front, set 1 back, set 2 front, set 2 back.
    GammaTableBlock aBlocks[4];
    // The second index is GAMMA_RECORD_COLOR, GAMMA_RECORD_GRAY or GAMMA_RECORD_MONO.
    GammaParamRecord aRecords[4][3];
};

// Compares all 256 entries with a function of the index and stops at the first difference. It
// gives back a plain bool, so a failing check names the slot but not the entry.
bool SlotIs(const BYTE* pbySlot, BYTE (*entry)(int)) {
    for (int i = 0; i < 256; ++i) {
        if (pbySlot[i] != entry(i)) {
            return false;
        }
    }
    return true;
}

BYTE IdentityEntry(int i) {
    return static_cast<BYTE>(i);
}
BYTE InvertedEntry(int i) {
    return static_cast<BYTE>(255 - i);
}

std::u16string InvertedGamma() {
    std::u16string strTable;
    for (int i = 0; i < 256; ++i) {
        // Gives "0xFF 0xFE" and so on down to "0x00": 256 entries separated by single blanks. The
        // first entry has its own format so that the text does not start with a blank.
        strTable += platform::FormatWide(i == 0 ? u"0x%02X" : u" 0x%02X", 255 - i);
    }
    return strTable;
}

// The IDs name streams of the built-in document. What is set below Color1, Gray1 and Mono1 arrives
// in index 0 of the scratch, the front of set 1, and Color2 in index 1, its back.
const std::u16string kFrontColor = u"//Item[@ID=\"Color1\"]";
const std::u16string kFrontGray = u"//Item[@ID=\"Gray1\"]";
const std::u16string kFrontMono = u"//Item[@ID=\"Mono1\"]";
const std::u16string kBackColor = u"//Item[@ID=\"Color2\"]";

class ParseGammaTablesTest : public SettingsTest {
protected:
    // The order matters: the resource is chosen before Reset, and the document is made from
    // Supported() once Reset has succeeded. A failed ASSERT in SetUp keeps the test body from
    // running on a half-built fixture.
    void SetUp() override {
        SettingsTest::SetUp();
        m_Settings.SetSupportedSettingsResource(IDR_XML_SUPPORTED_SETTINGS);
        ASSERT_TRUE(m_Settings.Reset());
        m_pDocument = std::make_unique<CDocument>(m_Settings.Supported());
        ASSERT_TRUE(m_pDocument->Loaded());
    }

    CDocument& Document() { return *m_pDocument; }
    bool Parse() { return m_Scratch.Parse(m_Settings, Document().Store()); }

    CTestSettings m_Settings;
    // Held by pointer because it is built from settings that exist after Reset in SetUp, too late
    // for a member constructed with the fixture.
    std::unique_ptr<CDocument> m_pDocument;
    GammaScratch m_Scratch;
};

TEST_F(ParseGammaTablesTest, BuiltInDocumentFillsSetOneByStreamKind) {
    // Five edits, each in one stream, so that a value read from the wrong stream or side turns up
    // in a record or table that should have kept its default.
    ASSERT_TRUE(Document().SetText(kFrontColor + u"/ImageQuality/Gamma/EightBit/Green", InvertedGamma()));
    ASSERT_TRUE(Document().SetText(kFrontColor + u"//BlackLevel/Range/Value", u"12"));
    ASSERT_TRUE(Document().SetText(kFrontColor + u"//WhiteLevel/Range/Value", u"240"));
    ASSERT_TRUE(Document().SetText(kFrontGray + u"//Brightness/Range/Value", u"150"));
    ASSERT_TRUE(Document().SetText(kBackColor + u"//GammaCorrection/Range/Value", u"2.2"));

    ASSERT_TRUE(Parse());
    const GammaTableBlock& front = m_Scratch.aBlocks[0];
    EXPECT_TRUE(SlotIs(front.abyRed, IdentityEntry));
    EXPECT_TRUE(SlotIs(front.abyGreen, InvertedEntry));
    EXPECT_TRUE(SlotIs(front.abyBlue, IdentityEntry));
    // Still the identity although the gray brightness was set to 150. The parse stores the table
    // as the document has it and puts the parameters into the record beside it; applying the curve
    // is left to BuildGammaTable.
    EXPECT_TRUE(SlotIs(front.abyGray, IdentityEntry));
    EXPECT_TRUE(SlotIs(front.abyMono, IdentityEntry));
    EXPECT_TRUE(SlotIs(m_Scratch.aBlocks[1].abyRed, IdentityEntry));

    const GammaParamRecord& color = m_Scratch.aRecords[0][GAMMA_RECORD_COLOR];
    EXPECT_EQ(color.byBrightness, 128);
    EXPECT_EQ(color.byContrast, 128);
    EXPECT_EQ(color.byLowClip, 12);
    EXPECT_EQ(color.byHighClip, 240);
    EXPECT_EQ(color.dGamma, 1.0);
    EXPECT_EQ(m_Scratch.aRecords[0][GAMMA_RECORD_GRAY].byBrightness, 150);
    EXPECT_EQ(m_Scratch.aRecords[0][GAMMA_RECORD_MONO].byBrightness, 128);
    // Exact comparison works here because the text 2.2 and the literal 2.2 convert to the same
    // double.
    EXPECT_EQ(m_Scratch.aRecords[1][GAMMA_RECORD_COLOR].dGamma, 2.2);
    EXPECT_EQ(m_Scratch.aRecords[1][GAMMA_RECORD_GRAY].dGamma, 1.0);

    // One document source without Priority: set 2 stays as it was.
    EXPECT_EQ(m_Scratch.aBlocks[2].abyRed[0], kUntouched);
    EXPECT_EQ(m_Scratch.aBlocks[3].abyMono[255], kUntouched);
    EXPECT_EQ(m_Scratch.aRecords[2][0].byBrightness, kUntouched);
    EXPECT_EQ(m_Scratch.aRecords[3][2].byHighClip, kUntouched);
}

TEST_F(ParseGammaTablesTest, DynamicThresholdFoldsInTheHardwareValues) {
    struct Case {
        const char16_t* pszBrightness;
        const char16_t* pszHardwareBrightness;
        const char16_t* pszGamma;
        const char16_t* pszHardwareGamma;
        int iBrightness;
        double dGamma;
    };
    // A user value of 128, or a gamma of 1.0, yields the hardware value. Below it brightness
    // scales down: 100 * 64 / 128 = 50. Above it brightness moves toward 255: 100 + 155 * 64 / 128
    // = 177.5, cut to 177. Gamma 2.0 goes a third of the way from 1.5 to 4, about 2.33, and gamma
    // 4.0 is the end of that range: 2.5 * 3 / 3 + 1.5 = 4.0. The result 1.1 for 0.8 fits a line
    // from 0.5 at 0.5 to 1.5 at 1.0.
    const Case cases[] = {
        {u"128", u"100", u"1.0", u"1.5", 100, 1.5},
        {u"64", u"100", u"2.0", u"1.5", 50, (4 - 1.5) * (2.0 - 1.0) / 3 + 1.5},
        {u"192", u"100", u"0.8", u"1.5", 177, 1.1},
        // A hardware brightness of 0 leaves the user's.
        {u"192", u"0", u"4.0", u"1.5", 192, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "brightness " << c.iBrightness);
        // The cases share one document, so each sets all four values and nothing carries over from
        // the row before.
        ASSERT_TRUE(Document().SetText(kFrontMono + u"//Brightness/Range/Value", c.pszBrightness));
        ASSERT_TRUE(
            Document().SetText(kFrontMono + u"//DT_HW_Brightness/Range/Value", c.pszHardwareBrightness));
        ASSERT_TRUE(Document().SetText(kFrontMono + u"//GammaCorrection/Range/Value", c.pszGamma));
        ASSERT_TRUE(
            Document().SetText(kFrontMono + u"//DT_HW_GammaCorrection/Range/Value", c.pszHardwareGamma));
        ASSERT_TRUE(Parse());
        const GammaParamRecord& mono = m_Scratch.aRecords[0][GAMMA_RECORD_MONO];
        EXPECT_EQ(mono.byBrightness, c.iBrightness);
        EXPECT_NEAR(mono.dGamma, c.dGamma, 1e-12);
    }

    // The contrast the same way: 64 with a hardware contrast of 100 is 50.
    ASSERT_TRUE(Document().SetText(kFrontMono + u"//Contrast/Range/Value", u"64"));
    ASSERT_TRUE(Document().SetText(kFrontMono + u"//DT_HW_Contrast/Range/Value", u"100"));
    ASSERT_TRUE(Parse());
    EXPECT_EQ(m_Scratch.aRecords[0][GAMMA_RECORD_MONO].byContrast, 50);
}

// With folding the result would be 64 * 100 / 128 = 50, so reading 64 proves that the hardware
// brightness was left out. Tuning and the choice of reduction are tried one after the other.
TEST_F(ParseGammaTablesTest, UserValuesStayWithTuningOrAnotherReduction) {
    ASSERT_TRUE(Document().SetText(kFrontMono + u"//Brightness/Range/Value", u"64"));
    ASSERT_TRUE(Document().SetText(kFrontMono + u"//DT_HW_Brightness/Range/Value", u"100"));

    m_Settings.m_bTuneDT = true;
    ASSERT_TRUE(Parse());
    EXPECT_EQ(m_Scratch.aRecords[0][GAMMA_RECORD_MONO].byBrightness, 64);

    // Switched off again, so that the second half depends on the bit depth reduction alone.
    m_Settings.m_bTuneDT = false;
    // Dynamic is the current reduction in the built-in document. Its mark is removed before
    // Threshold gets one, which leaves a single current value in the list.
    ASSERT_TRUE(Document().RemoveAttribute(kFrontMono + u"//BitDepthReductions/Enum/Value[.='Dynamic']",
                                           u"IsCurrent"));
    ASSERT_TRUE(Document().SetAttribute(kFrontMono + u"//BitDepthReductions/Enum/Value[.='Threshold']",
                                        u"IsCurrent", u"true"));
    ASSERT_TRUE(Parse());
    EXPECT_EQ(m_Scratch.aRecords[0][GAMMA_RECORD_MONO].byBrightness, 64);
}

TEST_F(ParseGammaTablesTest, MissingOrBadValuesFailWithTheirMessage) {
    struct Case {
        std::u16string strPath;
        bool bRemove; // else the text is replaced by one that is no table
        const char16_t* pszMessage;
    };
    // The brightness, contrast and gamma messages begin with ConvertXmlToSettings although
    // ParseGammaTables is called directly. Keep that in mind when searching a log for their
    // source.
    const Case cases[] = {
        {kFrontMono + u"//Brightness/Range/Value", true,
         u"ConvertXmlToSettings failed to find current Brightness value"},
        {kFrontGray + u"//Contrast/Range/Value", true,
         u"ConvertXmlToSettings failed to find current Contrast value"},
        {kBackColor + u"//GammaCorrection/Range/Value", true,
         u"ConvertXmlToSettings failed to find current Gamma value"},
        {kFrontColor + u"//Gamma/EightBit/Red", true, u"ParseGammaTables cannot find red gamma table"},
        {kFrontColor + u"//Gamma/EightBit/Green", false,
         u"ParseGammaTables failed to parse green gamma table"},
        {kBackColor + u"//Gamma/EightBit/Blue", true, u"ParseGammaTables cannot find blue gamma table"},
        {kFrontGray + u"//Gamma/EightBit/Gray", true, u"ParseGammaTables cannot find gray gamma table"},
        {kFrontMono + u"//Gamma/EightBit/Gray", false, u"ParseGammaTables failed to parse gray gamma table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.strPath.begin(), c.strPath.end()));
        // A new document for each case, since a value removed for one would make the following
        // parses fail for the wrong reason.
        CDocument document(m_Settings.Supported());
        // The replacement text has two valid entries where a table needs 256, so it is the count
        // that makes the table unusable.
        ASSERT_TRUE(c.bRemove ? document.Remove(c.strPath) : document.SetText(c.strPath, u"0x00 0x01"));
        // Cleared so that the message must come from this case's parse. The gray and blue messages
        // of different rows could otherwise stand in for one another.
        m_Log.Log().Clear();
        EXPECT_FALSE(m_Scratch.Parse(m_Settings, document.Store()));
        EXPECT_TRUE(Logged(c.pszMessage));
    }
    // A negative brightness counts as missing.
    ASSERT_TRUE(Document().SetText(kFrontMono + u"//Brightness/Range/Value", u"-1"));
    EXPECT_FALSE(Parse());
    EXPECT_TRUE(Logged(u"ConvertXmlToSettings failed to find current Brightness value"));
}

TEST_F(ParseGammaTablesTest, AStreamWithoutTypeFailsAndADocumentWithoutSourcesQuietly) {
    ASSERT_TRUE(Document().RemoveAttribute(kFrontGray, u"Type"));
    EXPECT_FALSE(Parse());
    EXPECT_TRUE(Logged(u"ParseGammaTables cannot find stream type"));

    // The list of sources is missing altogether. The parse still returns false, but without a
    // message of its own.
    CDocument empty(u"<Scanner><DocumentSources/></Scanner>");
    // Needed before the checks below: the stream type message from the first half starts with
    // "ParseGammaTables c" and would be found again.
    m_Log.Log().Clear();
    EXPECT_FALSE(m_Scratch.Parse(m_Settings, empty.Store()));
    // The two beginnings cover the messages that go on with "cannot" and with "failed".
    EXPECT_FALSE(LoggedStart(u"ParseGammaTables c"));
    EXPECT_FALSE(LoggedStart(u"ParseGammaTables f"));
}

// A document of small sources: each with one front image source holding a gray stream whose
// brightness tells the sources apart.
std::u16string GrayStream(const std::u16string& strId, int iBrightness) {
    // Brightness, contrast, gamma and the table have to be there, as the parse fails without them.
    // The black and white levels and the hardware values are left out, and a document without them
    // still parses.
    return u"<Item Name=\"Stream\" ID=\"" + strId +
           u"\" Type=\"Gray\"><ImageQuality>"
           u"<Brightness><Range><Value>" +
           platform::FormatWide(u"%d", iBrightness) +
           u"</Value></Range></Brightness>"
           u"<Contrast><Range><Value>128</Value></Range></Contrast>"
           u"<GammaCorrection><Range><Value>1.0</Value></Range></GammaCorrection>"
           u"<Gamma><EightBit><Gray>" +
           IdentityGamma() + u"</Gray></EightBit></Gamma></ImageQuality></Item>";
}

std::u16string Source(const std::u16string& strId, const std::u16string& strAttributes, int iBrightness,
                      const std::u16string& strImageType = u" Type=\"Front\"") {
    // strAttributes and strImageType are pasted in directly behind an attribute, so a non-empty
    // one must begin with a blank. An empty strImageType gives an image source without Type. The
    // inner IDs come from strId: source A holds AFront and AGray.
    return u"<Item Name=\"DocumentSource\" ID=\"" + strId + u"\"" + strAttributes +
           u"><ImageSources><List>"
           u"<Item Name=\"ImageSource\" ID=\"" +
           strId + u"Front\"" + strImageType + u"><Streams><List>" +
           GrayStream(strId + u"Gray", iBrightness) +
           u"</List></Streams></Item></List></ImageSources></Item>";
}

std::u16string Sources(const std::u16string& strItems) {
    return u"<Scanner><DocumentSources><List>" + strItems + u"</List></DocumentSources></Scanner>";
}

class ParseGammaSourcesTest : public SettingsTest {
protected:
    bool Parse(const std::u16string& strDocument) {
        CDocument document(strDocument);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns bool. The document ends with this call; the results remain in the
        // scratch.
        EXPECT_TRUE(document.Loaded());
        return m_Scratch.Parse(m_Settings, document.Store());
    }
    // iSetSide is the scratch index: 0 is the front of set 1, 2 the front of set 2.
    int Brightness(int iSetSide) { return m_Scratch.aRecords[iSetSide][GAMMA_RECORD_GRAY].byBrightness; }

    CTestSettings m_Settings;
    GammaScratch m_Scratch;
};

TEST_F(ParseGammaSourcesTest, SourcesAlternateBetweenTheSetsUnlessPriorityNamesOne) {
    ASSERT_TRUE(Parse(Sources(Source(u"A", u"", 10) + Source(u"B", u"", 20) + Source(u"C", u"", 30))));
    // A set 1, B set 2, C set 1 again.
    EXPECT_EQ(Brightness(0), 30);
    EXPECT_EQ(Brightness(2), 20);

    GammaScratch fresh;
    // The brightness values of the previous parse would otherwise remain where the next one writes
    // nothing, and the untouched check further down could not work.
    m_Scratch = fresh;
    // Priority 1 sends A to set 2, and B, which names no set, takes the other one. Without the
    // attribute A would have gone to set 1.
    ASSERT_TRUE(Parse(Sources(Source(u"A", u" Priority=\"1\"", 10) + Source(u"B", u"", 20))));
    EXPECT_EQ(Brightness(2), 10);
    EXPECT_EQ(Brightness(0), 20);

    m_Scratch = fresh;
    // Both name set 1, so B overwrites A's 10 with 20, and set 2 keeps the mark.
    ASSERT_TRUE(Parse(Sources(Source(u"A", u" Priority=\"0\"", 10) + Source(u"B", u" Priority=\"0\"", 20))));
    EXPECT_EQ(Brightness(0), 20);
    EXPECT_EQ(Brightness(2), kUntouched);
}

TEST_F(ParseGammaSourcesTest, ASourceThatEndsEarlyCountsOnlyWhenItIsTheLast) {
    const std::u16string strUntyped = Source(u"X", u"", 40, u"");
    // The source without a type logs its message but does not fail the parse, because A follows
    // and succeeds. It still uses up its turn in the alternation, which is why A lands in set 2.
    EXPECT_TRUE(Parse(Sources(strUntyped + Source(u"A", u"", 10))));
    EXPECT_TRUE(Logged(u"ParseGammaTables cannot find image source type"));
    EXPECT_EQ(Brightness(2), 10);

    // The same two sources in reverse: the untyped one is now last, and its failure becomes the
    // result.
    EXPECT_FALSE(Parse(Sources(Source(u"A", u"", 10) + strUntyped)));

    const std::u16string strNoStreams =
        u"<Item Name=\"DocumentSource\" ID=\"Y\"><ImageSources><List><Item Name=\"ImageSource\" ID=\"Y1\" "
        u"Type=\"Back\"/></List></ImageSources></Item>";
    EXPECT_FALSE(Parse(Sources(Source(u"A", u"", 10) + strNoStreams)));
    EXPECT_TRUE(Logged(u"ParseGammaTables cannot find streams"));

    const std::u16string strNoImageSources = u"<Item Name=\"DocumentSource\" ID=\"Z\"/>";
    // A source without image sources behaves differently: it fails the parse even though a good
    // source follows.
    EXPECT_FALSE(Parse(Sources(strNoImageSources + Source(u"A", u"", 10))));
    EXPECT_TRUE(Logged(u"ParseGammaTables cannot find image source"));
}

} // namespace
} // namespace settings_tests
