// A stream request option is copied from the client unvalidated: whatever it carries stays in the
// documents but never reaches the device records as a setting.
#include <cstring>
#include <vector>

#include "WindowDescriptorFixture.h"
#include "lld/device/sense/LLDError.h"

namespace settings_tests {
namespace {

// A change to the option of resource 111's selected stream, Mono1, and nothing else.
std::u16string OptionChange(const std::u16string& strContent) {
    return u"<Scanner><DocumentSources><List><Item ID=\"ADF\"><ImageSources><List><Item "
           u"ID=\"Front1\"><Streams><List>"
           u"<Item ID=\"Mono1\"><KeenixStreamRequestOption>" +
           strContent +
           u"</KeenixStreamRequestOption></Item></List></Streams></Item></List></ImageSources></Item></List>"
           u"</DocumentSources></Scanner>";
}

template <class T> void Append(std::vector<BYTE>& bytes, const T& value) {
    const auto* pbyValue = reinterpret_cast<const BYTE*>(&value);
    bytes.insert(bytes.end(), pbyValue, pbyValue + sizeof(value));
}

// Everything the conversion puts in force, as bytes.
std::vector<BYTE> DeviceRecords(const CWindowEngine& engine) {
    std::vector<BYTE> bytes;
    Append(bytes, engine.m_aWindowDescriptors);
    Append(bytes, engine.m_aSourceRecords);
    Append(bytes, engine.m_aGammaParams);
    Append(bytes, engine.m_FrontGamma1);
    Append(bytes, engine.m_BackGamma1);
    Append(bytes, engine.m_FrontGamma2);
    Append(bytes, engine.m_BackGamma2);
    Append(bytes, engine.m_TopBeforeImprinter);
    Append(bytes, engine.m_BottomAfterImprinter);
    Append(bytes, engine.m_PatchCodeRecord);
    Append(bytes, engine.m_byTopBeforeEnabled);
    Append(bytes, engine.m_byBottomAfterEnabled);
    Append(bytes, engine.m_byPatchCodeDetection);
    Append(bytes, engine.m_byManualFeed);
    return bytes;
}

TEST_F(WindowDescriptorTest, WhatAStreamRequestOptionCarriesIsNeverASetting) {
    struct Injection {
        const char* pszName;
        std::u16string strContent;
        // Text of the injection that the current settings still hold.
        std::u16string strKept;
    };
    const Injection injections[] = {
        // A feeder goes into settings set 1 ahead of the ADF.
        {"DocumentSource",
         u"<List><Item Name=\"DocumentSource\" ID=\"Injected\" Type=\"Feeder\" IsSet=\"true\"/></List>",
         u"ID=\"Injected\""},
        {"Imprinter",
         u"<List><Item Name=\"Imprinter\" ID=\"TopBefore\" IsSet=\"true\">"
         u"<PrinterEscString>Injected</PrinterEscString></Item></List>",
         u"Injected"},
        // A stream with its own frame, in the tone tables' walk over every stream.
        {"StreamWithFrame",
         u"<List><Item Name=\"Stream\" ID=\"Injected\" Type=\"Mono\" BitDepth=\"1\" IsSet=\"true\">"
         u"<Frame><Top>0</Top><Left>0</Left><Width>100</Width><Length>100</Length></Frame></Item></List>",
         u"ID=\"Injected\""},
        // A setting the mono stream does not offer, and one its document source does not offer.
        {"StreamSetting",
         u"<ColorCorrection><Enum><Value IsCurrent=\"true\">CRT</Value></Enum></ColorCorrection>", u">CRT<"},
        {"DocumentSourceSetting",
         u"<StaplesDetect><Enum><Value IsCurrent=\"true\">On</Value></Enum></StaplesDetect>",
         u"StaplesDetect"},
    };
    CWindowEngine expected;
    expected.SetSupportedSettingsResource(IDR_XML_SUPPORTED_SETTINGS_SRGB);
    ASSERT_TRUE(expected.Reset());
    ASSERT_EQ(expected.SetCurrentText(OptionChange(u"<List/>")), LLD_SUCCESS);

    for (const Injection& injection : injections) {
        SCOPED_TRACE(injection.pszName);
        CWindowEngine engine;
        engine.SetSupportedSettingsResource(IDR_XML_SUPPORTED_SETTINGS_SRGB);
        ASSERT_TRUE(engine.Reset());
        EXPECT_EQ(engine.SetCurrentText(OptionChange(injection.strContent)), LLD_SUCCESS);
        EXPECT_NE(engine.Current().find(injection.strKept), std::u16string::npos)
            << "the option was not kept";
        EXPECT_TRUE(DeviceRecords(engine) == DeviceRecords(expected))
            << "the option reached the device records";
        EXPECT_TRUE(engine.GetSelectedSettingsString() == u"ADF");
        EXPECT_TRUE(engine.m_strDocumentSource2.empty());
    }
}

} // namespace
} // namespace settings_tests
