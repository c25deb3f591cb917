// SetCurrent: a client's settings accepted, adjusted or refused, and what a refusal leaves.
#include <string>

#include "SettingsFixture.h"
#include "lld/device/sense/LLDError.h"
#include "lld/settings/nvdata/DeviceValues.h"

namespace settings_tests {
namespace {

// Submits client documents to SetCurrent over a small supported document and checks whether they
// are taken as sent, taken with a value replaced, or refused. The fixture loads that document
// before each test; the test edits a copy of the supported or current settings, or writes a short
// document by hand, sends it and reads the outcome from the result code, both documents, the log
// and the process-wide device values. One settings object serves a whole test, so accepted changes
// pile up and later sends build on them, while a refused one must leave no trace.
const std::u16string kColorQuality = kColor1 + u"/ImageQuality";
const std::u16string kMonoResolution = kMono1 + u"/Resolutions/Enum";
const std::u16string kPatchTypes = u"//Item[@ID=\"PatchCode\"]/Supported/List";

class CurrentValidationTest : public SettingsTest {
protected:
    // The base fixture is set up first, then the small document is loaded. A failed assertion in
    // SetUp makes the framework skip the test body, so no test runs against an empty object.
    void SetUp() override {
        SettingsTest::SetUp();
        ASSERT_TRUE(m_Settings.ResetWith(SmallSupportedDocument()));
    }

    // The supported document as the client would base a change on: everything offered, with the
    // marks of the settings in force.
    CDocument SupportedCopy() { return CDocument(m_Settings.Supported()); }

    LLDError Send(CDocument& document) { return m_Settings.SetCurrentText(document.Xml()); }

    std::u16string SupportedText(const std::u16string& strXPath) {
        return CDocument(m_Settings.Supported()).Text(strXPath);
    }

    // A refused change leaves both documents as they were.
    void ExpectRefused(CDocument& document, LLDError lExpected) {
        // Both snapshots have to be taken before Send. They are compared as exact text, not in
        // canonical form, so even a document rewritten with the same content counts as changed.
        const std::u16string strSupported = m_Settings.Supported();
        const std::u16string strCurrent = m_Settings.Current();
        EXPECT_EQ(Send(document), lExpected);
        EXPECT_TRUE(m_Settings.Supported() == strSupported) << "the supported settings changed";
        EXPECT_TRUE(m_Settings.Current() == strCurrent) << "the current settings changed";
    }

    CTestSettings m_Settings;
};

TEST_F(CurrentValidationTest, TheCurrentSettingsSentBackChangeNothingButTheModuleSettings) {
    // The expectation is built before the first send, because that send already takes the module
    // settings out of the supported document.
    CDocument expected(m_Settings.Supported());
    while (expected.Remove(u"//*[@ModuleID]")) {
    }
    const std::u16string strCurrent = m_Settings.Current();

    EXPECT_EQ(m_Settings.SetCurrentText(strCurrent), LLD_SUCCESS);
    EXPECT_TRUE(CanonicalXml(m_Settings.Supported()) == CanonicalXml(expected.Xml()));
    EXPECT_TRUE(CanonicalXml(m_Settings.Current()) == CanonicalXml(strCurrent));
    // The second send runs against a supported document that no longer has its module settings,
    // and the same client text must still be accepted without an adjustment.
    EXPECT_EQ(m_Settings.SetCurrentText(strCurrent), LLD_SUCCESS);
}

// The supported copy already marks 300 as current, so the client ends up with marks on 200, 300
// and 600. The first one, 200, wins. The changed threshold shows that an adjusted enum does not
// stop the merge of the other settings.
TEST_F(CurrentValidationTest, AnEnumWithTwoCurrentValuesKeepsTheFirstAndStillMergesTheRest) {
    CDocument client = SupportedCopy();
    ASSERT_TRUE(client.SetAttribute(kMonoResolution + u"/Value[.=\"200\"]", u"IsCurrent", u"true"));
    ASSERT_TRUE(client.SetAttribute(kMonoResolution + u"/Value[.=\"600\"]", u"IsCurrent", u"true"));
    ASSERT_TRUE(client.SetText(kMono1 + u"/ImageQuality/Threshold/Range/Value", u"100"));

    EXPECT_EQ(Send(client), LLD_VALUE_ADJUSTED);
    EXPECT_TRUE(LoggedStart(u"SetCurrent failed because of bad Enum (more then one current value)- "));
    CDocument current(m_Settings.Current());
    EXPECT_EQ(current.Text(kMonoResolution + u"/Value"), u"200");
    EXPECT_EQ(current.Text(kMono1 + u"/ImageQuality/Threshold/Range/Value"), u"100");
}

// Two ways to lose the current value: no mark at all, or a mark on 250, which is not offered. Both
// end at 300 with an adjustment reported. Each pass stores 300 again, which is why its mark can be
// removed anew in the second pass.
TEST_F(CurrentValidationTest, AnEnumWithoutAnOfferedCurrentValueFallsBackToItsDefault) {
    for (const std::u16string& strWanted : {std::u16string(u"<no mark>"), std::u16string(u"250")}) {
        SCOPED_TRACE(std::string(strWanted.begin(), strWanted.end()));
        CDocument client = SupportedCopy();
        ASSERT_TRUE(client.SetAttribute(kMonoResolution + u"/Value[.=\"600\"]", u"IsCurrent", u"true"));
        ASSERT_TRUE(client.SetAttribute(kMonoResolution + u"/Value[.=\"200\"]", u"IsDefault", u"true"));
        ASSERT_TRUE(client.RemoveAttribute(kMonoResolution + u"/Value[.=\"300\"]", u"IsCurrent"));
        if (strWanted == u"<no mark>") {
            ASSERT_TRUE(client.RemoveAttribute(kMonoResolution + u"/Value[.=\"600\"]", u"IsCurrent"));
        } else {
            // This comes last because the paths above find the entry by its text 600; once the
            // text is 250 they would no longer match.
            ASSERT_TRUE(client.SetText(kMonoResolution + u"/Value[.=\"600\"]", strWanted));
        }
        // Both passes expect the same message, so without clearing the log the second could be
        // satisfied by the line the first one left.
        m_Log.Log().Clear();
        EXPECT_EQ(Send(client), LLD_VALUE_ADJUSTED);
        EXPECT_TRUE(Logged(u"SetCurrent failed because of bad Enum (no current value)- " + kMonoResolution));
        // The supported document's default, not the client's.
        EXPECT_EQ(CDocument(m_Settings.Current()).Text(kMonoResolution + u"/Value"), u"300");
    }
}

// A structure that cannot be read as an enum is refused, unlike a missing or unknown current
// value, which is repaired from the default. The two shapes are an enum with no values and one
// whose child is not called Value.
TEST_F(CurrentValidationTest, MalformedEnumsAreRefused) {
    CDocument noValues = SupportedCopy();
    while (noValues.Remove(kMonoResolution + u"/Value")) {
    }
    ExpectRefused(noValues, LLD_INVALID_XML);
    EXPECT_TRUE(Logged(u"SetCurrent failed because of bad Enum (no items)- " + kMonoResolution));

    CDocument badTag(u"<Scanner><WIA><Enum><Choice IsCurrent=\"true\">TRUE</Choice></Enum></WIA></Scanner>");
    ExpectRefused(badTag, LLD_INVALID_XML);
    EXPECT_TRUE(Logged(u"SetCurrent failed because of bad Enum (bad tag)- /Scanner/WIA/Enum/Choice"));
}

// Patch2 and Patch3 both start out set. With neither set, the list falls back to Patch2 alone.
// Unlike the fallback of an enum, this counts as a plain success and not as an adjustment.
TEST_F(CurrentValidationTest, AListWithoutSelectionTakesTheFirstDefaultItemOnly) {
    CDocument client = SupportedCopy();
    ASSERT_TRUE(client.RemoveAttribute(kPatchTypes + u"/Item[@ID=\"Patch2\"]", u"IsSet"));
    ASSERT_TRUE(client.RemoveAttribute(kPatchTypes + u"/Item[@ID=\"Patch3\"]", u"IsSet"));

    EXPECT_EQ(Send(client), LLD_SUCCESS);
    CDocument current(m_Settings.Current());
    EXPECT_EQ(current.Count(kPatchTypes + u"/Item"), 1);
    EXPECT_EQ(current.Attribute(kPatchTypes + u"/Item", u"ID"), u"Patch2");
}

// IsSelected is stored for a stream but not for a patch type. Setting the colour stream adds it to
// the mono stream, so the current settings list two streams.
TEST_F(CurrentValidationTest, ListSelectionsAndSelectionMarksAreMerged) {
    const std::u16string kStreams = kColor1 + u"/..";
    CDocument client = SupportedCopy();
    ASSERT_TRUE(client.SetAttribute(kColor1, u"IsSet", u"true"));
    ASSERT_TRUE(client.SetAttribute(kColor1, u"IsSelected", u"true"));
    ASSERT_TRUE(client.SetAttribute(kPatchTypes + u"/Item[@ID=\"Patch3\"]", u"IsSelected", u"true"));

    EXPECT_EQ(Send(client), LLD_SUCCESS);
    CDocument supported(m_Settings.Supported());
    EXPECT_EQ(supported.Attribute(kColor1, u"IsSelected"), u"true");
    EXPECT_EQ(supported.Attribute(kPatchTypes + u"/Item[@ID=\"Patch3\"]", u"IsSelected"), u"<none>");
    EXPECT_EQ(CDocument(m_Settings.Current()).Count(kStreams + u"/Item"), 2);
}

// An ID that is not offered is an error here, not a value to adjust. The three documents can be
// sent in a row because each refusal leaves the store as it was for the next copy.
TEST_F(CurrentValidationTest, MalformedListSelectionsAreRefused) {
    CDocument badTag = SupportedCopy();
    ASSERT_TRUE(badTag.SetAttribute(kPatchTypes + u"/Item[@ID=\"Patch3\"]", u"ID", u"Patch9"));
    ExpectRefused(badTag, LLD_INVALID_XML);
    EXPECT_TRUE(Logged(
        u"SetCurrent failed because of bad List (bad tag)- /Scanner/DocumentSources/List/"
        u"Item[@ID=\"ADF\"]/Sensors/List/Item[@ID=\"PatchCode\"]/Supported/List/Item[@ID=\"Patch9\"]"));

    CDocument noId = SupportedCopy();
    ASSERT_TRUE(noId.RemoveAttribute(kPatchTypes + u"/Item[@ID=\"Patch3\"]", u"ID"));
    ExpectRefused(noId, LLD_INVALID_XML);
    EXPECT_TRUE(LoggedStart(u"SetCurrent failed because of bad List (no ID)- "));

    CDocument bothQuotes = SupportedCopy();
    // An XPath 1.0 string literal cannot contain both kinds of quote, so this ID cannot be written
    // into an [@ID="..."] test and the document has to be refused.
    ASSERT_TRUE(bothQuotes.SetAttribute(kPatchTypes + u"/Item[@ID=\"Patch3\"]", u"ID", u"a'b\"c"));
    ExpectRefused(bothQuotes, LLD_INVALID_XML);
}

// One value sent to a range, the text expected in the supported document afterwards and the result
// code. The stored text is compared as text, so 2e and 2 would be different outcomes.
struct RangeCase {
    const char16_t* pszSetting; // below the colour stream's or the mono stream's ImageQuality
    bool bMono;
    const char16_t* pszSent;
    const char16_t* pszStored;
    LLDError lResult;
};

TEST_F(CurrentValidationTest, RangeValuesAreAcceptedOrReplacedByAnAllowedValue) {
    // Brightness runs from 1 to 255 and gamma from 0.5 to 4.0. Values outside go to the nearer
    // bound, so 300 becomes 255 and 0 becomes 1; values between steps go down, so 1.5 becomes 1
    // and 0.77 becomes 0.7. Brightness abc and gamma nan end at the minimum, whereas the threshold
    // keeps abc exactly as sent.
    const RangeCase kCases[] = {
        {u"Brightness", false, u"200", u"200", LLD_SUCCESS},
        {u"Brightness", false, u"300", u"255", LLD_VALUE_ADJUSTED},
        {u"Brightness", false, u"0", u"1", LLD_VALUE_ADJUSTED},
        {u"Brightness", false, u"1.5", u"1", LLD_VALUE_ADJUSTED},
        {u"Brightness", false, u"abc", u"1", LLD_VALUE_ADJUSTED},
        {u"Brightness", false, u"1e300", u"255", LLD_VALUE_ADJUSTED},
        {u"Brightness", false, u"-1e999", u"1", LLD_VALUE_ADJUSTED},
        {u"Brightness", false, u"99999999999999999999", u"255", LLD_VALUE_ADJUSTED},
        // An exponent is read by the validation only: the accepted value is stored as a decimal so
        // that every later reading agrees. A dangling "e" is no exponent.
        {u"Brightness", false, u"2e2", u"200", LLD_VALUE_ADJUSTED},
        {u"Brightness", false, u"2e", u"2e", LLD_SUCCESS},
        {u"GammaCorrection", false, u"1.7", u"1.7", LLD_SUCCESS},
        {u"GammaCorrection", false, u"4.25", u"4.0", LLD_VALUE_ADJUSTED},
        {u"GammaCorrection", false, u"0.77", u"0.7", LLD_VALUE_ADJUSTED},
        {u"GammaCorrection", false, u"nan", u"0.5", LLD_VALUE_ADJUSTED},
        {u"GammaCorrection", false, u"15E-1", u"1.5", LLD_VALUE_ADJUSTED},
        {u"Threshold", true, u"abc", u"abc", LLD_SUCCESS},
        {u"Threshold", true, u"", u"", LLD_SUCCESS},
    };
    // The cases share one store, so text that was accepted must be accepted again. The brightness
    // stored as 2e is sent back with each gamma case, and gamma 1.7 still has to succeed without
    // an adjustment.
    for (const RangeCase& testCase : kCases) {
        const std::u16string strSent = testCase.pszSent;
        SCOPED_TRACE(std::string(strSent.begin(), strSent.end()));
        const std::u16string strValue =
            (testCase.bMono ? kMono1 : kColor1) + u"/ImageQuality/" + testCase.pszSetting + u"/Range/Value";
        CDocument client = SupportedCopy();
        ASSERT_TRUE(client.SetText(strValue, strSent));
        EXPECT_EQ(Send(client), testCase.lResult);
        EXPECT_EQ(SupportedText(strValue), testCase.pszStored);
    }
}

// The result code tells the two sides apart: a client range without a value is invalid XML, while
// a supported range without a bound or a positive step is a driver failure, even though the client
// sends back what it was offered.
TEST_F(CurrentValidationTest, MalformedRangesAreRefused) {
    CDocument noValue = SupportedCopy();
    ASSERT_TRUE(noValue.Remove(kColorQuality + u"/Brightness/Range/Value"));
    ExpectRefused(noValue, LLD_INVALID_XML);
    EXPECT_TRUE(Logged(u"SetCurrent failed because of bad Range (no value)- " + kColorQuality +
                       u"/Brightness/Range"));

    // The supported side: a range without a bound or without a usable step.
    struct SupportedCase {
        const char16_t* pszAttribute;
        const char16_t* pszValue; // null: removed
        const char16_t* pszMessage;
    };
    const SupportedCase kCases[] = {
        {u"Minimum", nullptr, u"SetCurrent failed because of bad Supported settings XML(Min) - "},
        {u"Maximum", nullptr, u"SetCurrent failed because of bad Supported settings XML(Max) - "},
        {u"Step", nullptr, u"SetCurrent failed because of bad Supported settings XML(Step) - "},
        {u"Step", u"0", u"SetCurrent failed because of bad Supported settings XML(Step) - "},
        {u"Step", u"-1", u"SetCurrent failed because of bad Supported settings XML(Step) - "},
    };
    for (const SupportedCase& testCase : kCases) {
        SCOPED_TRACE(std::u16string(testCase.pszAttribute).size());
        CDocument supported(SmallSupportedDocument());
        const std::u16string strValue = kColorQuality + u"/Brightness/Range/Value";
        if (testCase.pszValue == nullptr) {
            ASSERT_TRUE(supported.RemoveAttribute(strValue, testCase.pszAttribute));
        } else {
            ASSERT_TRUE(supported.SetAttribute(strValue, testCase.pszAttribute, testCase.pszValue));
        }
        // Loading takes the damaged range without complaint; it comes to light only when a change
        // is validated against it. The client copy has to be made after this, so that it matches
        // the document now in force.
        ASSERT_TRUE(m_Settings.ResetWith(supported.Xml()));
        CDocument client = SupportedCopy();
        // The three Step cases expect the same message, so an entry left from an earlier case
        // would hide a missing one.
        m_Log.Log().Clear();
        ExpectRefused(client, LLD_DRIVER_FAILURE);
        EXPECT_TRUE(Logged(testCase.pszMessage + kColorQuality + u"/Brightness/Range"));
    }
}

// One frame child, the text sent and the text expected in the store. There is no result field
// because each case here must report an adjustment.
struct FrameCase {
    const char16_t* pszChild;
    const char16_t* pszSent;
    const char16_t* pszStored;
};

TEST_F(CurrentValidationTest, FramesAreKeptInsideTheDocumentSourceLimits) {
    // The order of the rows matters, since each starts from the frame the previous ones left. By
    // the fourth row the width is 8500, so a left edge of 7000 would reach 15500, past the 8500
    // limit, and goes back to 0. Lengths and widths under the minimum rise to 2130 and 1900. The
    // eleven-digit numbers exceed a 32-bit integer and must still land on a limit instead of
    // wrapping round.
    const FrameCase kCases[] = {
        {u"Length", u"150000", u"100000"},
        {u"Width", u"9000", u"8500"},
        {u"Top", u"-5", u"0"},
        {u"Left", u"7000", u"0"},
        {u"Length", u"100", u"2130"},
        {u"Width", u"100", u"1900"},
        {u"Top", u"99999999999", u"0"},
        {u"Length", u"99999999999", u"100000"},
    };
    const std::u16string kFrame = kMono1 + u"/Frame";
    for (const FrameCase& testCase : kCases) {
        const std::u16string strSent = testCase.pszSent;
        SCOPED_TRACE(std::string(strSent.begin(), strSent.end()));
        CDocument client(m_Settings.Current());
        ASSERT_TRUE(client.SetText(kFrame + u"/" + testCase.pszChild, strSent));
        m_Log.Log().Clear();
        EXPECT_EQ(Send(client), LLD_VALUE_ADJUSTED);
        EXPECT_TRUE(Logged(u"SetCurrent failed because of bad Frame." + std::u16string(testCase.pszChild) +
                           u" value - " + kFrame));
        EXPECT_EQ(SupportedText(kFrame + u"/" + testCase.pszChild), testCase.pszStored);
    }

    // The boundary itself is allowed: top 1000 plus length 99000 comes to exactly 100000, so
    // nothing is adjusted.
    CDocument client(m_Settings.Current());
    ASSERT_TRUE(client.SetText(kFrame + u"/Top", u"1000"));
    ASSERT_TRUE(client.SetText(kFrame + u"/Length", u"99000"));
    EXPECT_EQ(Send(client), LLD_SUCCESS);
    EXPECT_EQ(SupportedText(kFrame + u"/Length"), u"99000");
}

// The mark On is taken as sent and an empty one reads back as Off. An unknown word and a removed
// attribute both read back as Auto. None of them counts as an adjustment, so the client is not
// told.
TEST_F(CurrentValidationTest, FrameOverScanMarksAreTakenWhenKnown) {
    const std::u16string kFrame = kMono1 + u"/Frame";
    CDocument client(m_Settings.Current());
    ASSERT_TRUE(client.SetAttribute(kFrame + u"/Top", u"OverScan", u"On"));
    ASSERT_TRUE(client.SetAttribute(kFrame + u"/Left", u"OverScan", u""));
    ASSERT_TRUE(client.SetAttribute(kFrame + u"/Width", u"OverScan", u"Sideways"));
    ASSERT_TRUE(client.RemoveAttribute(kFrame + u"/Length", u"OverScan"));
    EXPECT_EQ(Send(client), LLD_SUCCESS);
    CDocument supported(m_Settings.Supported());
    EXPECT_EQ(supported.Attribute(kFrame + u"/Top", u"OverScan"), u"On");
    EXPECT_EQ(supported.Attribute(kFrame + u"/Left", u"OverScan"), u"Off");
    EXPECT_EQ(supported.Attribute(kFrame + u"/Width", u"OverScan"), u"Auto");
    EXPECT_EQ(supported.Attribute(kFrame + u"/Length", u"OverScan"), u"Auto");
}

// The client sends its current settings untouched and is still refused, because a frame cannot be
// checked without the minimum length. The fault lies in the supported document, hence the driver
// failure.
TEST_F(CurrentValidationTest, FramesWithoutLimitsAreAMalformedSupportedDocument) {
    CDocument supported(SmallSupportedDocument());
    ASSERT_TRUE(supported.Remove(u"//Limits/MinLength"));
    ASSERT_TRUE(m_Settings.ResetWith(supported.Xml()));
    CDocument client(m_Settings.Current());
    ExpectRefused(client, LLD_DRIVER_FAILURE);
    EXPECT_TRUE(Logged(u"SetCurrent failed because of bad Supported settings(Frame.MinLength) - " + kMono1 +
                       u"/Frame"));
}

TEST_F(CurrentValidationTest, ToneTablesAndMatricesAreCheckedBeforeTheyAreStored) {
    const std::u16string kRed = kColorQuality + u"/Gamma/EightBit/Red";
    const std::u16string kMatrix = kColorQuality + u"/Matrix/TwelveBitMatrix";
    std::u16string strShort = IdentityGamma();
    // Cuts off the last entry, which leaves the table one short of its full length.
    strShort.resize(strShort.rfind(u" 0x"));
    std::u16string strThreeCharacters = IdentityGamma();
    // Keeps the number of entries but shortens one to three characters, so counting the entries
    // would not be enough to catch it.
    strThreeCharacters.replace(strThreeCharacters.find(u"0x0A"), 4, u"0xA");
    for (const std::u16string& strTable : {strShort, strThreeCharacters}) {
        CDocument client = SupportedCopy();
        ASSERT_TRUE(client.SetText(kRed, strTable));
        m_Log.Log().Clear();
        ExpectRefused(client, LLD_INVALID_XML_VALUE);
        EXPECT_TRUE(LoggedStart(u"SetCurrent failed to parse Red Gamma table - "));
    }

    // Three entries stand where the accepted matrix below has nine. The result is an invalid
    // value, not invalid XML, because the document's structure is sound and only the text of one
    // element fails to parse.
    CDocument badMatrix = SupportedCopy();
    ASSERT_TRUE(badMatrix.SetText(kMatrix, u"0x400 0x000 0x000"));
    ExpectRefused(badMatrix, LLD_INVALID_XML_VALUE);
    EXPECT_TRUE(Logged(u"SetCurrent failed to parse 3x3 Matrix - 0x400 0x000 0x000"));

    // Builds 256 equal entries with a space between them and none in front. A flat table is
    // accepted, so the values need not rise, and it is stored exactly as sent.
    std::u16string strFlat;
    for (int i = 0; i < 256; ++i) {
        strFlat += i == 0 ? u"0x80" : u" 0x80";
    }
    CDocument client = SupportedCopy();
    ASSERT_TRUE(client.SetText(kRed, strFlat));
    ASSERT_TRUE(client.SetText(kMatrix, u"0x12B 0x24B 0x072 0x12B 0x24B 0x072 0x12B 0x24B 0x072"));
    EXPECT_EQ(Send(client), LLD_SUCCESS);
    EXPECT_TRUE(SupportedText(kRed) == strFlat);
    EXPECT_EQ(SupportedText(kMatrix), u"0x12B 0x24B 0x072 0x12B 0x24B 0x072 0x12B 0x24B 0x072");
}

// The client document holds nothing but the path down to one stream, which is enough for a change.
// The option element must occur once and as the stream's last child, and its item must also turn
// up in the current settings.
TEST_F(CurrentValidationTest, StreamRequestOptionsReplaceTheSupportedOnesWhole) {
    CDocument client(
        u"<Scanner><DocumentSources><List><Item ID=\"ADF\"><ImageSources><List><Item ID=\"Front1\">"
        u"<Streams><List><Item ID=\"Mono1\"><KeenixStreamRequestOption><List>"
        u"<Item Name=\"Option\" ID=\"Sharpen\" IsSet=\"true\">2</Item></List></KeenixStreamRequestOption>"
        u"</Item></List></Streams></Item></List></ImageSources></Item></List></DocumentSources></Scanner>");
    EXPECT_EQ(Send(client), LLD_SUCCESS);
    CDocument supported(m_Settings.Supported());
    EXPECT_EQ(supported.Count(kMono1 + u"/KeenixStreamRequestOption"), 1);
    EXPECT_EQ(supported.Text(kMono1 + u"/*[last()]/List/Item[@ID=\"Sharpen\"]"), u"2");
    EXPECT_EQ(CDocument(m_Settings.Current()).Text(kMono1 + u"/KeenixStreamRequestOption/List/Item"), u"2");
}

// A setting that the supported document does not have is logged and skipped, and the change still
// succeeds. Text with mismatched tags cannot be parsed at all and is refused.
TEST_F(CurrentValidationTest, UnknownSettingsArePassedOverAndBadTextRefused) {
    EXPECT_EQ(m_Settings.SetCurrentText(
                  u"<Scanner><Unknown><Enum><Value IsCurrent=\"true\">x</Value></Enum></Unknown>"
                  u"</Scanner>"),
              LLD_SUCCESS);
    EXPECT_TRUE(Logged(u"SetCurrent skipping /Scanner/Unknown/Enum"));

    EXPECT_EQ(m_Settings.SetCurrentText(u"<Scanner><Unclosed></Scanner>"), LLD_INVALID_XML);
    EXPECT_TRUE(Logged(u"SetCurrent cannot parse strSettings"));
}

// A well-formed client document one character over the limit is refused as unparsable; one at
// the limit is taken.
TEST_F(CurrentValidationTest, AClientDocumentOverTheSizeLimitIsNeverParsed) {
    const std::u16string strCurrent = m_Settings.Current();
    const std::size_t uClose = strCurrent.rfind(u"</Scanner>");
    ASSERT_NE(uClose, std::u16string::npos);
    auto padded = [&](std::size_t uLength) {
        std::u16string strText = strCurrent;
        // The seven characters of the comment marks are part of the wanted length, so the filler
        // is the length minus the text minus 7. The wanted length must be at least seven more than
        // the text, or the unsigned subtraction wraps to a huge number.
        const std::size_t uComment = uLength - strText.size() - 7; // "<!--" and "-->"
        strText.insert(uClose, u"<!--" + std::u16string(uComment, u'x') + u"-->");
        return strText;
    };
    CDocument over(padded(kMaxClientSettingsLength + 1));
    // Parsing the padded text here shows that it is well formed, so the refusal that follows comes
    // from its length and not from its content.
    ASSERT_TRUE(over.Loaded());
    ExpectRefused(over, LLD_INVALID_XML);
    EXPECT_TRUE(Logged(u"SetCurrent cannot parse strSettings"));
    // Sent as a string without passing through a document, so the text reaches SetCurrent at
    // exactly the limit.
    EXPECT_EQ(m_Settings.SetCurrentText(padded(kMaxClientSettingsLength)), LLD_SUCCESS);
}

TEST_F(CurrentValidationTest, TimeoutsArePassedOnOnlyWithAnAcceptedChange) {
    const std::u16string kSleep = u"/Scanner/HardwareSettings/SleepTimeout/Range/Value";
    const std::u16string kOff = u"/Scanner/HardwareSettings/OffTimeout/Range/Value";
    CDocument client(m_Settings.Current());
    ASSERT_TRUE(client.SetText(kSleep, u"20"));
    ASSERT_TRUE(client.SetText(kOff, u"30"));
    EXPECT_EQ(Send(client), LLD_SUCCESS);
    EXPECT_EQ(GetDeviceValues().iPowerSavingTime, 20);
    EXPECT_EQ(GetDeviceValues().iPowerOffTime, 30);

    // The sleep time is changed along with a broken enum. The document is refused as a whole, so
    // 25 must not reach the device values and 20 stays.
    ASSERT_TRUE(client.SetText(kSleep, u"25"));
    while (client.Remove(kMonoResolution + u"/Value")) {
    }
    EXPECT_EQ(Send(client), LLD_INVALID_XML);
    EXPECT_EQ(GetDeviceValues().iPowerSavingTime, 20);

    // A conversion that fails leaves the store, the current text and the time-outs in force.
    CDocument converting(m_Settings.Current());
    ASSERT_TRUE(converting.SetText(kSleep, u"40"));
    m_Settings.m_bConvertResult = false;
    ExpectRefused(converting, LLD_DRIVER_FAILURE);
    EXPECT_TRUE(Logged(u"SetCurrent failed because UpdateCurrent() failed"));
    EXPECT_EQ(GetDeviceValues().iPowerSavingTime, 20);
}

// A document without a power-off time: one that a stream request option carries is not passed on.
TEST_F(CurrentValidationTest, AStreamRequestOptionCarriesNoTimeout) {
    CDocument supported(SmallSupportedDocument());
    ASSERT_TRUE(supported.Remove(u"//OffTimeout"));
    ASSERT_TRUE(m_Settings.ResetWith(supported.Xml()));
    // Read after the document is loaded, so that the later comparison sees only what the client's
    // change does.
    const int iOffMinutes = GetDeviceValues().iPowerOffTime;
    CDocument client(
        u"<Scanner><DocumentSources><List><Item ID=\"ADF\"><ImageSources><List><Item ID=\"Front1\">"
        u"<Streams><List><Item ID=\"Mono1\"><KeenixStreamRequestOption>"
        u"<OffTimeout><Range><Value>7</Value></Range></OffTimeout></KeenixStreamRequestOption>"
        u"</Item></List></Streams></Item></List></ImageSources></Item></List></DocumentSources></Scanner>");
    EXPECT_EQ(Send(client), LLD_SUCCESS);
    // Shows that the option really was stored. Without this check the unchanged time-out could
    // simply mean that the element had been dropped.
    EXPECT_TRUE(CDocument(m_Settings.Supported()).Has(kMono1 + u"/KeenixStreamRequestOption/OffTimeout"));
    EXPECT_EQ(GetDeviceValues().iPowerOffTime, iOffMinutes);
}

// The client does not touch the time-out, yet its unchanged settings are refused: the supported
// document needs the sleep time-out for a change of any kind.
TEST_F(CurrentValidationTest, ASupportedDocumentWithoutSleepTimeoutRefusesEveryChange) {
    CDocument supported(SmallSupportedDocument());
    ASSERT_TRUE(supported.Remove(u"//SleepTimeout"));
    ASSERT_TRUE(m_Settings.ResetWith(supported.Xml()));
    CDocument client(m_Settings.Current());
    ExpectRefused(client, LLD_DRIVER_FAILURE);
    EXPECT_TRUE(Logged(u"SetCurrent failed because cannot find Timeout node in Supported settings"));
}

TEST_F(CurrentValidationTest, TwoSourcesInUseMakeTheTrayEjectToTheFront) {
    const std::u16string kEject =
        u"<EjectDirection><Enum><Value>Front</Value>"
        u"<Value IsCurrent=\"true\" IsDefault=\"true\">Back</Value></Enum></EjectDirection>";
    std::u16string strDocument = TwoSourceDocument(u"Tray");
    // The first insertion goes to the limits that start with width 8500 and a length beginning
    // 14000, the second to the first limits in the document. If either text were not found, insert
    // would throw and fail the test.
    strDocument.insert(strDocument.find(u"<Limits><Width>8500</Width><Length>14000"), kEject);
    strDocument.insert(strDocument.find(u"<Limits>"), kEject);
    ASSERT_TRUE(m_Settings.ResetWith(strDocument));

    const std::u16string kTrayEject = u"//Item[@ID=\"Tray\"]/EjectDirection/Enum";
    CDocument client(m_Settings.Supported());
    // The client sends back what was in force, with Back as the tray's direction, and still gets
    // an adjustment because the direction is forced to Front. The mark has to move, not be
    // doubled, hence the count of one below.
    EXPECT_EQ(Send(client), LLD_VALUE_ADJUSTED);
    CDocument supported(m_Settings.Supported());
    EXPECT_EQ(supported.Text(kTrayEject + u"/Value[@IsCurrent=\"true\"]"), u"Front");
    EXPECT_EQ(supported.Count(kTrayEject + u"/Value[@IsCurrent]"), 1);
}

} // namespace
} // namespace settings_tests
