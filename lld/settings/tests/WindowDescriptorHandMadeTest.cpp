// A small hand-made document that reaches what the built-in ones never do: two document sources
// with a feeder listed second, staple detection, a double-feed sensor list, an imprinter item and
// image sources with a background fill.
#include "WindowDescriptorFixture.h"

namespace settings_tests {
namespace {

std::u16string Current(const std::u16string& strName, const std::u16string& strValue) {
    return u"<" + strName + u"><Enum><Value IsCurrent=\"true\" IsDefault=\"true\">" + strValue +
           u"</Value></Enum></" + strName + u">";
}

std::u16string Range(const std::u16string& strName, const std::u16string& strValue) {
    return u"<" + strName + u"><Range><Value Minimum=\"0\" Maximum=\"1000000\" Step=\"1\" Default=\"" +
           strValue + u"\">" + strValue + u"</Value></Range></" + strName + u">";
}

struct SourceSpec {
    std::u16string strId;
    std::u16string strType;
    std::u16string strSensors;
    std::u16string strValues;
    std::u16string strResolution;
    std::u16string strWidth;
    std::u16string strLength;
    std::u16string strThreshold;
};

std::u16string Source(const SourceSpec& spec) {
    return u"<Item Name=\"DocumentSource\" ID=\"" + spec.strId + u"\" Type=\"" + spec.strType +
           u"\" IsSet=\"true\" IsSetByDefault=\"true\"><Sensors><List>" + spec.strSensors +
           u"</List></Sensors>" + spec.strValues + Current(u"OperatingModes", u"Continuous") +
           u"<ImageSources><List><Item Name=\"ImageSource\" ID=\"Front" + spec.strId +
           u"\" Type=\"Front\" Background=\"128\" IsSet=\"true\" IsSetByDefault=\"true\"><Streams><List>"
           u"<Item Name=\"Stream\" ID=\"Mono" +
           spec.strId + u"\" Type=\"Mono\" BitDepth=\"1\" IsSet=\"true\" IsSetByDefault=\"true\"><Format>" +
           Current(u"Compressions", u"None") + Current(u"PixelOrders", u"LeftRight") +
           u"</Format><Frame><Top>0</Top><Left>0</Left><Width>" + spec.strWidth + u"</Width><Length>" +
           spec.strLength + u"</Length></Frame>" + Current(u"Resolutions", spec.strResolution) +
           u"<ImageQuality>" + Range(u"Brightness", u"128") + Range(u"Contrast", u"128") +
           Range(u"GammaCorrection", u"1.0") + u"<Gamma><EightBit><Gray>" + IdentityGamma() +
           u"</Gray></EightBit></Gamma>" + Current(u"Invert", u"Off") + Current(u"Filters", u"None") +
           Range(u"Threshold", spec.strThreshold) + Current(u"BitDepthReductions", u"Threshold") +
           u"</ImageQuality></Item></List></Streams></Item></List></ImageSources></Item>";
}

std::u16string Imprinter(const std::u16string& strTemplate) {
    return u"<Imprinters><List><Item Name=\"Imprinter\" ID=\"TopBefore\" IsSet=\"true\" "
           u"IsSetByDefault=\"true\">" +
           Current(u"FontRotations", u"0") + Current(u"FontType", u"0") + Range(u"CounterDigits", u"1") +
           u"<PrinterEscString>" + strTemplate + u"</PrinterEscString></Item></List></Imprinters>";
}

// ADF first, then the feeder: long documents with staple detection, and an ultrasonic sensor with
// its sensor list (left used, centre not set, right missing).
std::u16string TwoSourceDocument(const std::u16string& strImprinterTemplate) {
    SourceSpec adf{u"ADF",
                   u"ADF",
                   u"",
                   Current(u"LongDocumentMode", u"Off") + Current(u"LengthDetection", u"On") + u"<AutoFeed>" +
                       Current(u"IsEnabled", u"Off") + u"</AutoFeed>" + Current(u"ExitSpeedControl", u"Off") +
                       Current(u"PaperHandling", u"Normal") + Imprinter(strImprinterTemplate),
                   u"300",
                   u"8500",
                   u"11000",
                   u"128"};
    SourceSpec feeder{u"Feed",
                      u"Feeder",
                      u"<Item Name=\"Sensor\" ID=\"Ultrasonic\" Type=\"DFD\" Usage=\"Setup\">" +
                          Current(u"IsEnabled", u"On") + Current(u"Action", u"Stop") +
                          u"<DFDsensors><List><Item ID=\"DFDSensorLeft\" IsSet=\"true\"/>"
                          u"<Item ID=\"DFDSensorCenter\" IsSet=\"false\"/></List></DFDsensors></Item>",
                      Current(u"LongDocumentMode", u"On") + Range(u"LongDocumentModeLen", u"120000") +
                          Current(u"LengthDetection", u"Off") + u"<AutoFeed>" + Current(u"IsEnabled", u"On") +
                          u"</AutoFeed>" + Current(u"ExitSpeedControl", u"On") +
                          Current(u"PaperHandling", u"Normal") + Current(u"StaplesDetect", u"On"),
                      u"200",
                      u"4000",
                      u"6000",
                      u"100"};
    return u"<Scanner Name=\"Test Scanner\">" + Current(u"DocumentSourceModes", u"FixedMultiSource") +
           u"<DocumentSources><List>" + Source(adf) + Source(feeder) + u"</List></DocumentSources></Scanner>";
}

class WindowDescriptorHandMadeTest : public WindowDescriptorTest {
protected:
    void SetUp() override {
        WindowDescriptorTest::SetUp();
        m_DeviceValues.SupportFeatures(SUPPORT_FRONT_PRE_IMPRINTER);
        m_Engine.m_bRealNvData = true;
    }
};

TEST_F(WindowDescriptorHandMadeTest, TheFeederFillsTheFirstSet) {
    ASSERT_TRUE(m_Engine.ResetWith(TwoSourceDocument(u"ABC")));

    // Set 1, the feeder: 200 dpi; 4000 -> (48000 + 5) / 10 = 4800, a multiple of 8; 6000 -> 7200.
    // Threshold 100 with "Threshold". 41: 40h staples + 01h double feed "Stop". 42: centre (02h)
    // not set, right (01h) missing. 45: no sensitivity, so 2. 47: 20h long document. 56: 10h
    // ultrasonic. 80: 120000 * 12 / 10 = 144000.
    CExpectedDescriptor feeder;
    feeder.Word(2, 200).Word(4, 200).Dword(14, 4800).Dword(18, 7200).Byte(23, 100).Byte(26, 1).Word(30, 1);
    feeder.Byte(41, 0x41).Byte(42, 0x03).Byte(44, 0x80).Byte(45, 0x02).Byte(47, 0x20).Dword(48, 4800);
    feeder.Dword(52, 7200).Byte(56, 0x10).Byte(57, 0xFF).Byte(74, 0x01).Dword(80, 144000);
    EXPECT_TRUE(SameBytes(BytesOf(m_Engine.m_aWindowDescriptors[0]), feeder.Bytes()));
    feeder.Byte(0, 0x80);
    EXPECT_TRUE(SameBytes(BytesOf(m_Engine.m_aWindowDescriptors[1]), feeder.Bytes()));

    // Set 2, the ADF: the 110 defaults but for the threshold reduction (23 = 128 = 80h, no 58) and
    // manual feed (62 = 40h).
    CExpectedDescriptor adf;
    adf.Word(2, 300).Word(4, 300).Dword(14, 10200).Dword(18, 13200).Byte(23, 0x80).Byte(26, 1).Word(30, 1);
    adf.Byte(42, 0x20).Byte(44, 0x80).Byte(47, 0x40).Dword(48, 10200).Dword(52, 13200).Byte(57, 0xFF);
    adf.Byte(62, 0x40).Byte(74, 0x01);
    EXPECT_TRUE(SameBytes(BytesOf(m_Engine.m_aWindowDescriptors[2]), adf.Bytes()));
    EXPECT_EQ(m_Engine.m_aWindowDescriptors[7].byWindowIdentifier, 0xC0);

    EXPECT_EQ(m_Engine.m_strDocumentSource1, u"Feed");
    EXPECT_EQ(m_Engine.m_strDocumentSource2, u"ADF");
    // The source converted last decides the feeding flags.
    EXPECT_EQ(m_Engine.m_byManualFeed, 1);
    EXPECT_EQ(m_Engine.m_byTopBeforeEnabled, 1);
    EXPECT_EQ(m_Engine.m_byBottomAfterEnabled, 0);
    EXPECT_EQ(m_Engine.GetWindowDescription(false, false), &m_Engine.m_aWindowDescriptors[0]);
}

// A template longer than the record makes the imprinter conversion fail after the windows have
// been converted: nothing of the new conversion is put in force.
TEST_F(WindowDescriptorHandMadeTest, AFailingImprinterCommitsNoWindow) {
    ASSERT_TRUE(m_Engine.ResetWith(TwoSourceDocument(u"ABC")));
    const DescriptorBytes before = BytesOf(m_Engine.m_aWindowDescriptors[0]);

    std::u16string strDocument = TwoSourceDocument(std::u16string(80, u'X'));
    const std::u16string strWidth = u"<Width>4000</Width>";
    strDocument.replace(strDocument.find(strWidth), strWidth.size(), u"<Width>2000</Width>");
    EXPECT_FALSE(m_Engine.ResetWith(strDocument));
    EXPECT_TRUE(Logged(u"UpdateCurrent failed because ConvertXmlToSettings failed"));
    EXPECT_TRUE(SameBytes(BytesOf(m_Engine.m_aWindowDescriptors[0]), before));
    EXPECT_EQ(m_Engine.m_strDocumentSource1, u"Feed");
}

} // namespace
} // namespace settings_tests
