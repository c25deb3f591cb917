// Reset, pruning, the registry switches that hide document sources, node paths and module settings.
#include <string>

#include "SettingsFixture.h"
#include "interfaces/SettingsDocumentPaths.h"
#include "platform/advapi32/registry/registry.h"
#include "testing/platform/RegistrySeed.h"

namespace settings_tests {
namespace {

// Drives the engine's reset with hand-made and built-in documents and checks the derived current
// settings, the supported document that is kept, and the failure messages. The device-data and
// conversion hooks are stubs that count their calls, so a test can tell how far a reset got before
// it stopped. Further tests seed the DisableButtons registry value to hide a document source, and
// use the same engine on separate documents to build node paths and remove module settings.
const std::u16string kDocumentSources =
    u"//" + settings_paths::ItemNamed(settings_paths::kDocumentSourceName);
const std::u16string kImageSources = u"//" + settings_paths::ItemNamed(settings_paths::kImageSourceName);
const std::u16string kStreams = u"//" + settings_paths::ItemNamed(settings_paths::kStreamName);

const std::u16string kModelKey = u"Software\\Morvaleen\\QL8872";

class SettingsResetTest : public SettingsTest {
protected:
    // A DisableButtons value left in the registry would go on hiding sources in later tests.
    void TearDown() override { RegDeleteKeyW(HKEY_LOCAL_MACHINE, kModelKey.c_str()); }

    // What every current-settings document holds: no limits, one value in each Enum, no comments
    // inside an Enum or List, and only the items in force.
    static void ExpectPruned(CDocument& current) {
        // A failed ASSERT leaves only this helper; the calling test carries on with its own
        // checks.
        ASSERT_TRUE(current.Loaded());
        EXPECT_EQ(current.Count(u"//Limits"), 0);
        // Makes the next check meaningful: without any Enum, finding none with a wrong number of
        // values would prove nothing.
        EXPECT_GT(current.Count(u"//Enum"), 0);
        EXPECT_EQ(current.Count(u"//Enum[count(Value) != 1]"), 0);
        EXPECT_EQ(current.Count(u"//Enum/comment() | //List/comment()"), 0);
        EXPECT_EQ(current.Count(kImageSources + u"[@Type=\"Back\"]"), 0);
        // The small document has four streams. Dropping the back side leaves Color1 and Mono1, and
        // of these only Mono1 is marked as set.
        EXPECT_EQ(current.Count(kStreams), 1);
        EXPECT_EQ(current.Attribute(kStreams, u"ID"), u"Mono1");
        EXPECT_EQ(current.Count(u"//Item[@ID=\"PaperPresentADF\"]"), 0);
        EXPECT_EQ(current.Count(u"//KeenixStreamRequestOption"), 0);
    }

    CTestSettings m_Settings;
};

TEST_F(SettingsResetTest, ResetDerivesTheCurrentSettingsAndKeepsTheSupportedDocumentWhole) {
    ASSERT_TRUE(m_Settings.ResetWith(SmallSupportedDocument()));
    EXPECT_EQ(m_Settings.m_iApplyCalls, 1);
    EXPECT_EQ(m_Settings.m_iConvertCalls, 1);

    CDocument current(m_Settings.Current());
    ExpectPruned(current);
    // Configurable sensors stay, with their own settings pruned.
    EXPECT_EQ(current.Text(u"//Item[@ID=\"PatchCode\"]/IsEnabled/Enum/Value"), u"Off");
    // Both patch code types are marked as set, so a List may keep several items where an Enum
    // keeps just one value.
    EXPECT_EQ(current.Count(u"//Item[@ID=\"PatchCode\"]/Supported/List/Item"), 2);
    EXPECT_EQ(current.Text(u"/Scanner/HardwareSettings/VendorName"), u"Morvaleen");
    // The conversion hook has to receive exactly the text that the engine then reports as current.
    EXPECT_TRUE(m_Settings.m_strConverted == m_Settings.Current());

    CDocument supported(m_Settings.Supported());
    // Pruning works on a copy: the comment, the limits and all four streams are still in the
    // supported document.
    EXPECT_EQ(supported.Count(u"//WIA/Enum/comment()"), 1);
    EXPECT_EQ(supported.Count(u"//Limits"), 1);
    EXPECT_EQ(supported.Count(kStreams), 4);
}

// The current settings come from the document element, whatever stands before it.
TEST_F(SettingsResetTest, ADocumentThatStartsWithACommentGivesTheSameCurrentSettings) {
    ASSERT_TRUE(m_Settings.ResetWith(SmallSupportedDocument()));
    const std::u16string strCurrent = m_Settings.Current();
    ASSERT_TRUE(m_Settings.ResetWith(u"<!-- edited by hand --><?note kept?>" + SmallSupportedDocument()));
    EXPECT_TRUE(m_Settings.Current() == strCurrent);
    EXPECT_TRUE(m_Settings.m_strConverted == strCurrent);
}

TEST_F(SettingsResetTest, ResetLoadsTheBuiltInDocuments) {
    for (UINT uResource : {IDR_XML_SUPPORTED_SETTINGS, IDR_XML_SUPPORTED_SETTINGS_SRGB}) {
        SCOPED_TRACE(uResource);
        m_Settings.SetSupportedSettingsResource(uResource);
        ASSERT_TRUE(m_Settings.Reset());
        CDocument current(m_Settings.Current());
        ExpectPruned(current);
        EXPECT_EQ(current.Count(kDocumentSources), 1);
    }
}

TEST_F(SettingsResetTest, AMissingResourceKeepsThePreviousDocument) {
    ASSERT_TRUE(m_Settings.ResetWith(SmallSupportedDocument()));
    const std::u16string strSupported = m_Settings.Supported();
    const std::u16string strCurrent = m_Settings.Current();

    // No resource has this number, so loading fails before either document is replaced.
    m_Settings.SetSupportedSettingsResource(999);
    EXPECT_FALSE(m_Settings.Reset());
    EXPECT_TRUE(
        Logged(u"Reset failed because CKRNBaseLLD::GetXMLfromResources(IDR_XML_SUPPORTED_SETTINGS) failed"));
    EXPECT_TRUE(m_Settings.Supported() == strSupported);
    EXPECT_TRUE(m_Settings.Current() == strCurrent);
}

TEST_F(SettingsResetTest, DocumentsThatCannotServeAreRefused) {
    const std::u16string kNoType =
        u"<Scanner><DocumentSources><List><Item Name=\"DocumentSource\" ID=\"ADF\"/>"
        u"</List></DocumentSources></Scanner>";
    const std::u16string kSecondWithoutType =
        u"<Scanner><DocumentSources><List><Item Name=\"DocumentSource\" ID=\"ADF\" Type=\"ADF\"/>"
        u"<Item Name=\"DocumentSource\" ID=\"Tray\"/></List></DocumentSources></Scanner>";
    // In turn: text that is not well formed, a scanner without sources, a source without Type, and
    // a second source without Type behind a good one. The last shows that more than the first
    // source is checked.
    for (const std::u16string& strDocument : {std::u16string(u"<Scanner><Unclosed></Scanner>"),
                                              std::u16string(u"<Scanner/>"), kNoType, kSecondWithoutType}) {
        SCOPED_TRACE(std::string(strDocument.begin(), strDocument.end()));
        m_Log.Log().Clear();
        EXPECT_FALSE(m_Settings.ResetWith(strDocument));
        EXPECT_TRUE(Logged(u"Reset failed because cannot parse IDR_XML_SUPPORTED_SETTINGS - " + strDocument));
        // The count stays at 0 through the whole loop, so a document is refused before device data
        // is applied to it.
        EXPECT_EQ(m_Settings.m_iApplyCalls, 0);
    }
    EXPECT_EQ(m_Settings.Current(), u"");
}

TEST_F(SettingsResetTest, FailingHooksFailTheReset) {
    m_Settings.m_bApplyResult = false;
    EXPECT_FALSE(m_Settings.ResetWith(SmallSupportedDocument()));
    EXPECT_TRUE(Logged(u"Reset failed because ApplyNvData() failed"));
    // The hooks run in order, device data first, so a failure there means that conversion is never
    // tried.
    EXPECT_EQ(m_Settings.m_iConvertCalls, 0);

    m_Settings.m_bApplyResult = true;
    m_Settings.m_bConvertResult = false;
    EXPECT_FALSE(m_Settings.ResetWith(SmallSupportedDocument()));
    // The inner step and the reset each log their own failure, so both messages are expected.
    EXPECT_TRUE(Logged(u"UpdateCurrent failed because ConvertXmlToSettings failed"));
    EXPECT_TRUE(Logged(u"Reset failed because UpdateCurrent() failed"));
    // Settings that could not be converted are not kept as current, although they had already been
    // derived.
    EXPECT_EQ(m_Settings.Current(), u"");
}

// One registry value, the type of the second source beside the ADF, and which of the two should
// remain.
struct DisableCase {
    DWORD dwValue;
    const char16_t* pszSecondType;
    bool bAdfStays;
    bool bSecondStays;
};

TEST_F(SettingsResetTest, DisableButtonsHidesADocumentSourceOnlyWhenThereAreTwo) {
    // Bit 0x8000 hides the ADF and bit 0x4000 a second source of type Flatbed or Tray, but not
    // Transparency. With both bits set, 0xC000, only the ADF goes, so one source is always left.
    // The values 0x0001, 0x10000 and 0x3FFF hold neither bit and hide nothing.
    const DisableCase kCases[] = {
        {0x8000, u"Flatbed", false, true},     {0xC000, u"Tray", false, true},
        {0x4000, u"Flatbed", true, false},     {0x4000, u"Tray", true, false},
        {0x4000, u"Transparency", true, true}, {0x0001, u"Flatbed", true, true},
        {0x10000, u"Flatbed", true, true},     {0x3FFF, u"Tray", true, true},
    };
    for (const DisableCase& testCase : kCases) {
        SCOPED_TRACE(testCase.dwValue);
        testing_support::SeedDword(HKEY_LOCAL_MACHINE, kModelKey, u"DisableButtons", testCase.dwValue);
        ASSERT_TRUE(m_Settings.ResetWith(TwoSourceDocument(testCase.pszSecondType)));
        CDocument supported(m_Settings.Supported());
        EXPECT_EQ(supported.Has(kDocumentSources + u"[@Type=\"ADF\"]"), testCase.bAdfStays);
        EXPECT_EQ(
            supported.Has(kDocumentSources + u"[@ID=\"" + std::u16string(testCase.pszSecondType) + u"\"]"),
            testCase.bSecondStays);
        // The document starts with FixedMultiSource current. Once a source is hidden, that mode
        // has to disappear and SingleSource has to take over as both current and default.
        const bool bRemoved = !testCase.bAdfStays || !testCase.bSecondStays;
        EXPECT_EQ(supported.Has(u"//DocumentSourceModes//Value[.=\"FixedMultiSource\"]"), !bRemoved);
        if (bRemoved) {
            EXPECT_EQ(supported.Attribute(u"//DocumentSourceModes//Value[.=\"SingleSource\"]", u"IsCurrent"),
                      u"true");
            EXPECT_EQ(supported.Attribute(u"//DocumentSourceModes//Value[.=\"SingleSource\"]", u"IsDefault"),
                      u"true");
        }
    }
}

TEST_F(SettingsResetTest, DisableButtonsLeavesASingleSourceAlone) {
    // The same bit hides the ADF when there are two sources. Here the ADF is the only one, and
    // hiding it would leave the scanner without a source.
    testing_support::SeedDword(HKEY_LOCAL_MACHINE, kModelKey, u"DisableButtons", 0x8000);
    ASSERT_TRUE(m_Settings.ResetWith(SmallSupportedDocument()));
    EXPECT_TRUE(CDocument(m_Settings.Supported()).Has(u"//Item[@ID=\"ADF\"]"));
}

TEST_F(SettingsResetTest, GetDisableButtonsReadsOnlyTheSourceBitsOfADword) {
    EXPECT_EQ(m_Settings.GetDisableButtons(), 0u);
    // 0x1C001 is 0x10000 + 0x8000 + 0x4000 + 0x1; only the two middle bits are passed on, which
    // gives 0xC000.
    testing_support::SeedDword(HKEY_LOCAL_MACHINE, kModelKey, u"DisableButtons", 0x1C001);
    EXPECT_EQ(m_Settings.GetDisableButtons(), 0xC000u);
    // The text is 0xC000 in decimal, but a string value is not converted and counts as no switch
    // at all.
    testing_support::SeedString(HKEY_LOCAL_MACHINE, kModelKey, u"DisableButtons", u"49152");
    EXPECT_EQ(m_Settings.GetDisableButtons(), 0u);
}

class NodeXPathTest : public SettingsTest {
protected:
    // The engine hands over the path string, so it is attached and freed here. A null result
    // becomes "<null>", which keeps a refused path apart from an empty one.
    std::u16string PathOf(CDocument& document, const std::u16string& strXPath) {
        document.Store().GoRoot();
        EXPECT_TRUE(document.Store().SelectNode(strXPath.c_str()));
        CComBSTR bstrPath;
        bstrPath.Attach(m_Settings.GetNodeXPath(&document.Store()));
        return !bstrPath ? u"<null>" : std::u16string(BstrView(bstrPath));
    }

    CTestSettings m_Settings;
};

TEST_F(NodeXPathTest, PathsQualifyIdentifiedElementsAndFindTheFirstSiblingOtherwise) {
    CDocument document(SmallSupportedDocument());
    // Value elements carry no ID, so the path cannot say which one was meant. The third value,
    // 600, is selected, but the path leads to the first, 200.
    const std::u16string strPath = PathOf(document, kMono1 + u"/Resolutions/Enum/Value[3]");
    EXPECT_EQ(strPath, kMono1 + u"/Resolutions/Enum/Value");
    EXPECT_EQ(document.Text(strPath), u"200");
    EXPECT_EQ(PathOf(document, u"//Item[@ID=\"ADF\"]"), u"/Scanner/DocumentSources/List/Item[@ID=\"ADF\"]");
}

TEST_F(NodeXPathTest, IdentifiersAreQuotedWithAQuoteTheyDoNotHold) {
    CDocument document(u"<Scanner><List><Item ID=\"\"/><Item ID='say \"hi\"'/><Item ID=\"it's\"/>"
                       u"<Item ID='both &apos; and \"'/></List></Scanner>");
    EXPECT_EQ(PathOf(document, u"/Scanner/List/Item[1]"), u"/Scanner/List/Item[@ID=\"\"]");
    const std::u16string strDouble = PathOf(document, u"/Scanner/List/Item[2]");
    EXPECT_EQ(strDouble, u"/Scanner/List/Item[@ID='say \"hi\"']");
    EXPECT_EQ(document.Count(strDouble), 1);
    EXPECT_EQ(PathOf(document, u"/Scanner/List/Item[3]"), u"/Scanner/List/Item[@ID=\"it's\"]");
    // An XPath 1.0 literal cannot escape its own quote character, so an ID holding both kinds
    // cannot be written as one literal, and no path is returned.
    EXPECT_EQ(PathOf(document, u"/Scanner/List/Item[4]"), u"<null>");
}

TEST_F(NodeXPathTest, RemoveModuleItemsTakesOutEveryModuleSettingAndKeepsThePosition) {
    CDocument document(SmallSupportedDocument());
    // One RedTolerance in each of the two colour streams.
    ASSERT_EQ(document.Count(u"//*[@ModuleID]"), 2);
    document.Store().GoRoot();
    ASSERT_TRUE(document.Store().SelectNode(u"//VendorName"));
    EXPECT_TRUE(m_Settings.RemoveModuleItems(&document.Store()));
    CComBSTR bstrName;
    ASSERT_TRUE(document.Store().GetContextName(bstrName));
    // The removal has to search the whole document and then return to the node the caller had
    // selected.
    EXPECT_EQ(BstrView(bstrName), u"VendorName");
    EXPECT_EQ(document.Count(u"//*[@ModuleID]"), 0);
    // With nothing left to remove, the call still succeeds.
    EXPECT_TRUE(m_Settings.RemoveModuleItems(&document.Store()));
}

} // namespace
} // namespace settings_tests
