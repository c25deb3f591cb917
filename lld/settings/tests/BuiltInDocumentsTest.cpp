// SetCurrent on the built-in documents 110 and 111.
#include <string>

#include "SettingsFixture.h"
#include "lld/device/sense/LLDError.h"

namespace settings_tests {
namespace {

// Sends frame changes to the two built-in supported documents and checks both the result code and
// the value that ends up stored. A frame test loads one resource, edits a copy of the current
// settings, submits it and reads the frame back from the supported document. The settings object
// lives for one test, so a second change in that test starts from what the first one stored.
const std::u16string kMonoStream = u"//Item[@ID=\"Mono1\"]";

class BuiltInDocumentsTest : public SettingsTest {
protected:
    void Load(UINT uResource) {
        m_Settings.SetSupportedSettingsResource(uResource);
        ASSERT_TRUE(m_Settings.Reset());
    }

    // The current settings with the mono stream's frame child and resolution changed.
    LLDError SendFrame(const std::u16string& strChild, const std::u16string& strValue,
                       const std::u16string& strResolution = u"300") {
        CDocument client(m_Settings.Current());
        EXPECT_TRUE(client.SetText(kMonoStream + u"/Frame/" + strChild, strValue));
        EXPECT_TRUE(client.SetText(kMonoStream + u"/Resolutions/Enum/Value", strResolution));
        return m_Settings.SetCurrentText(client.Xml());
    }

    std::u16string StoredFrame(const std::u16string& strChild) {
        return CDocument(m_Settings.Supported()).Text(kMonoStream + u"/Frame/" + strChild);
    }

    CTestSettings m_Settings;
};

TEST_F(BuiltInDocumentsTest, TheirCurrentSettingsComeBackUnchanged) {
    for (UINT uResource : {IDR_XML_SUPPORTED_SETTINGS, IDR_XML_SUPPORTED_SETTINGS_SRGB}) {
        SCOPED_TRACE(uResource);
        Load(uResource);
        const std::u16string strCurrent = m_Settings.Current();
        EXPECT_EQ(m_Settings.SetCurrentText(strCurrent), LLD_SUCCESS);
        // Apart from the module settings, which the first change takes out.
        CDocument expected(strCurrent);
        // Guards the comparison below: with no module settings in the document, their removal
        // would prove nothing.
        EXPECT_GT(expected.Count(u"//*[@ModuleID]"), 0);
        while (expected.Remove(u"//*[@ModuleID]")) {
        }
        EXPECT_TRUE(CanonicalXml(m_Settings.Current()) == CanonicalXml(expected.Xml()));
        EXPECT_EQ(CDocument(m_Settings.Supported()).Count(u"//*[@ModuleID]"), 0);
    }
}

TEST_F(BuiltInDocumentsTest, Resource110LimitsFramesAtEveryResolution) {
    Load(IDR_XML_SUPPORTED_SETTINGS);
    EXPECT_EQ(SendFrame(u"Length", u"150000"), LLD_VALUE_ADJUSTED);
    EXPECT_EQ(StoredFrame(u"Length"), u"100000");
    EXPECT_EQ(SendFrame(u"Width", u"9000", u"600"), LLD_VALUE_ADJUSTED);
    EXPECT_EQ(StoredFrame(u"Width"), u"8500");
    EXPECT_EQ(SendFrame(u"Top", u"-5", u"100"), LLD_VALUE_ADJUSTED);
    EXPECT_EQ(StoredFrame(u"Top"), u"0");
}

// The length limit follows the resolution sent along with it. At 300 the document takes 150000 and
// cuts 196000 to 195000, while at 600 the same 150000 is cut to 100000.
TEST_F(BuiltInDocumentsTest, Resource111AllowsLongerDocumentsAtLowerResolutions) {
    Load(IDR_XML_SUPPORTED_SETTINGS_SRGB);
    EXPECT_EQ(SendFrame(u"Length", u"150000", u"300"), LLD_SUCCESS);
    EXPECT_EQ(StoredFrame(u"Length"), u"150000");
    EXPECT_EQ(SendFrame(u"Length", u"196000", u"300"), LLD_VALUE_ADJUSTED);
    EXPECT_EQ(StoredFrame(u"Length"), u"195000");
    EXPECT_EQ(SendFrame(u"Length", u"150000", u"600"), LLD_VALUE_ADJUSTED);
    EXPECT_EQ(StoredFrame(u"Length"), u"100000");
}

// There is no Load here, so the object has no supported document to change. The client text is
// well formed, hence a driver failure instead of an XML error, and the logged strXML stands for
// the supported side.
TEST_F(BuiltInDocumentsTest, AnEngineWithoutDocumentRefusesChanges) {
    EXPECT_EQ(m_Settings.SetCurrentText(u"<Scanner/>"), LLD_DRIVER_FAILURE);
    EXPECT_TRUE(Logged(u"SetCurrent cannot parse strXML"));
}

} // namespace
} // namespace settings_tests
