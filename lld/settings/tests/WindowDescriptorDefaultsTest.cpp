// The descriptors that the defaults of the built-in documents 110 and 111 give, byte by byte, and
// Reset and SetCurrent through the whole engine.
#include "WindowDescriptorFixture.h"

namespace settings_tests {
namespace {

// Resource 110 defaults, front main window. ADF, operating mode "Continuous", length detection
// "On", exit-speed control "Off", every sensor "Off"; front image source only; stream Mono1 of
// bit depth 1 at 300 dpi, uncompressed, frame 0, 0, 8500, 11000 without over-scan.
//   2, 4: 300 dpi.  14: (8500 * 12 + 5) / 10 = 10200, already a multiple of 8.
//   18: (11000 * 12 + 5) / 10 = 13200.  23: threshold 128 = 80h; "Dynamic" keeps 80h.
//   25: 0 (bit depth 1), 26: 1.  30: bit ordering 1 for a 1-bit stream.
//   42: 20h exit-speed control off.  44: 80h, no ColorCorrection.  47: 40h length detection.
//   48 = dwWidth, 52 = dwLength + dwUpperLeftY = 13200.  57: FFh continuous.
//   58: DynamicThresholdSensitivity 14 + 17 = 31.  74: 01h.
CExpectedDescriptor Standard110Main(BYTE byIdentifier) {
    CExpectedDescriptor expected;
    expected.Byte(0, byIdentifier).Word(2, 300).Word(4, 300).Dword(14, 10200).Dword(18, 13200);
    expected.Byte(23, 0x80).Byte(26, 1).Word(30, 1).Byte(42, 0x20).Byte(44, 0x80).Byte(47, 0x40);
    expected.Dword(48, 10200).Dword(52, 13200).Byte(57, 0xFF).Byte(58, 31).Byte(74, 0x01);
    return expected;
}

// The second windows are the main window as it stood before its stream was converted: only the
// document-source values (42: 20h, 47: 40h) and byte 74.
CExpectedDescriptor Standard110Second(BYTE byIdentifier) {
    CExpectedDescriptor expected;
    expected.Byte(0, byIdentifier).Byte(42, 0x20).Byte(47, 0x40).Byte(74, 0x01);
    return expected;
}

TEST_F(WindowDescriptorTest, Resource110DefaultsGiveTheGoldenDescriptors) {
    m_Engine.SetSupportedSettingsResource(IDR_XML_SUPPORTED_SETTINGS);
    ASSERT_TRUE(m_Engine.Reset());

    EXPECT_TRUE(
        SameBytes(BytesOf(*m_Engine.GetWindowDescription(false, false)), Standard110Main(0x00).Bytes()));
    EXPECT_TRUE(
        SameBytes(BytesOf(*m_Engine.GetWindowDescription(true, false)), Standard110Main(0x80).Bytes()));
    EXPECT_TRUE(
        SameBytes(BytesOf(*m_Engine.GetWindowDescription(false, true)), Standard110Second(0x40).Bytes()));
    EXPECT_TRUE(
        SameBytes(BytesOf(*m_Engine.GetWindowDescription(true, true)), Standard110Second(0xC0).Bytes()));
    // One document source: set 2 is never written.
    for (int i : {2, 3, 6, 7}) {
        EXPECT_TRUE(SameBytes(BytesOf(m_Engine.m_aWindowDescriptors[i]), DescriptorBytes{})) << i;
    }
    EXPECT_EQ(m_Engine.m_aSourceRecords[0].bySourceMode, SOURCE_MODE_FRONT);
    EXPECT_EQ(m_Engine.m_byPatchCodeDetection, 0);
    EXPECT_EQ(m_Engine.m_byManualFeed, 0);
    EXPECT_EQ(m_Engine.GetSelectedSettingsString(), u"ADF");
}

// Resource 111 adds automatic crop "On" on the image source and over-scan "Auto" on every frame
// value, on a device with the sRGB capability (maximum length 5024 lines):
//   41: 08h automatic crop.  56: 40h (automatic crop).  62: 30h automatic size.
//   14: 8500 + 2 * 500 over-scan = 9500, clipped to 8500 -> 10200.
//   Lines 300 * 13200 / 1200 = 3300: no length rule applies.
TEST_F(WindowDescriptorTest, Resource111DefaultsGiveTheGoldenDescriptors) {
    WithSrgb(5024);
    m_Engine.SetSupportedSettingsResource(IDR_XML_SUPPORTED_SETTINGS_SRGB);
    ASSERT_TRUE(m_Engine.Reset());

    for (BYTE byIdentifier : {BYTE{0x00}, BYTE{0x80}}) {
        CExpectedDescriptor expected = Standard110Main(byIdentifier);
        expected.Byte(41, 0x08).Byte(56, 0x40).Byte(62, 0x30);
        EXPECT_TRUE(
            SameBytes(BytesOf(*m_Engine.GetWindowDescription(byIdentifier != 0, false)), expected.Bytes()));
    }
    for (BYTE byIdentifier : {BYTE{0x40}, BYTE{0xC0}}) {
        CExpectedDescriptor expected = Standard110Second(byIdentifier);
        expected.Byte(41, 0x08).Byte(56, 0x40).Byte(62, 0x30);
        EXPECT_TRUE(SameBytes(BytesOf(*m_Engine.GetWindowDescription((byIdentifier & 0x80) != 0, true)),
                              expected.Bytes()));
    }
}

// The whole engine: the real device-data merge, then a client's change through SetCurrent.
TEST_F(WindowDescriptorTest, ResetAndSetCurrentConvertEndToEnd) {
    for (UINT uResource : {IDR_XML_SUPPORTED_SETTINGS, IDR_XML_SUPPORTED_SETTINGS_SRGB}) {
        SCOPED_TRACE(uResource);
        if (uResource == IDR_XML_SUPPORTED_SETTINGS_SRGB) {
            WithSrgb(5024);
        }
        CWindowEngine engine;
        engine.m_bRealNvData = true;
        engine.SetSupportedSettingsResource(uResource);
        ASSERT_TRUE(engine.Reset());
        EXPECT_EQ(+engine.GetWindowDescription(false, false)->dwWidth, 10200u);

        // 200 dpi and a frame of 2001 x 5000 at 100, 50: (2001 * 12 + 5) / 10 = 2401, uncompressed so
        // 2408; with 111's over-scan "Auto" the width is 2001 + 2 * 500 = 3001 -> 3601 -> 3608.
        // Left (100 * 12 + 5) / 10 = 120, top (50 * 12 + 5) / 10 = 60, length 6000, document length 6060.
        CDocument client(engine.Current());
        ASSERT_TRUE(client.SetText(kFrontMono + u"/Resolutions/Enum/Value", u"200"));
        ASSERT_TRUE(client.SetText(kFrontMono + u"/Frame/Left", u"100"));
        ASSERT_TRUE(client.SetText(kFrontMono + u"/Frame/Top", u"50"));
        ASSERT_TRUE(client.SetText(kFrontMono + u"/Frame/Width", u"2001"));
        ASSERT_TRUE(client.SetText(kFrontMono + u"/Frame/Length", u"5000"));
        EXPECT_LE(engine.SetCurrentText(client.Xml()), 0x800C);
        const WindowDescriptor& front = *engine.GetWindowDescription(false, false);
        EXPECT_EQ(+front.wXRes, 200);
        EXPECT_EQ(+front.dwUpperLeftX, 120u);
        EXPECT_EQ(+front.dwUpperLeftY, 60u);
        EXPECT_EQ(+front.dwWidth, uResource == IDR_XML_SUPPORTED_SETTINGS ? 2408u : 3608u);
        EXPECT_EQ(+front.dwLength, 6000u);
        EXPECT_EQ(+front.dwDocumentLength, 6060u);
    }
}

} // namespace
} // namespace settings_tests
