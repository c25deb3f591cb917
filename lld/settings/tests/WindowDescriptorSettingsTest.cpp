// Single settings of the built-in documents and the bytes they give, and what a failed conversion
// leaves in force.
#include <functional>
#include <vector>

#include "WindowDescriptorFixture.h"

namespace settings_tests {
namespace {

namespace paths = settings_paths;

struct ExpectedField {
    std::size_t uOffset;
    std::size_t uSize;
    DWORD dwValue;
};

struct SettingCase {
    const char* pszName;
    UINT uResource;
    bool bSrgb;
    std::function<void(CDocument&)> edit;
    // Front main window unless bBack.
    std::vector<ExpectedField> fields;
    bool bBack = false;
};

DWORD FieldOf(const WindowDescriptor& descriptor, const ExpectedField& field) {
    const DescriptorBytes bytes = BytesOf(descriptor);
    DWORD dwValue = 0;
    std::memcpy(&dwValue, bytes.data() + field.uOffset, field.uSize);
    return dwValue;
}

void SetText(CDocument& document, const std::u16string& strPath, const std::u16string& strText) {
    ASSERT_TRUE(document.SetText(strPath, strText)) << std::string(strPath.begin(), strPath.end());
}

void SetCurrent(CDocument& document, const std::u16string& strEnum, const std::u16string& strValue) {
    ASSERT_TRUE(SetCurrentValue(document, strEnum, strValue)) << std::string(strEnum.begin(), strEnum.end());
}

// The colour stream selected in place of the mono one.
void SelectColour(CDocument& document) {
    ASSERT_TRUE(document.RemoveAttribute(kFront + kFrontMono, u"IsSet"));
    ASSERT_TRUE(document.SetAttribute(kFront + kFrontColor, u"IsSet", u"true"));
}

const std::u16string kMonoIq = kFront + kFrontMono + Child(paths::kImageQuality);

std::vector<SettingCase> Cases() {
    return {
        // Width 8600 is clipped to the maximum 8500 before conversion: 10200.
        {"WidthClipped",
         IDR_XML_SUPPORTED_SETTINGS,
         false,
         [](CDocument& d) { SetText(d, kFront + kFrontMono + u"/Frame/Width", u"8600"); },
         {{14, 4, 10200}, {48, 4, 10200}}},
        // Width 1001: (1001 * 12 + 5) / 10 = 1201, uncompressed, rounded up to 1208.
        {"WidthRoundedUp",
         IDR_XML_SUPPORTED_SETTINGS,
         false,
         [](CDocument& d) { SetText(d, kFront + kFrontMono + u"/Frame/Width", u"1001"); },
         {{14, 4, 1208}, {48, 4, 1208}}},
        // The same width compressed stays at 1201.
        {"WidthCompressed",
         IDR_XML_SUPPORTED_SETTINGS,
         false,
         [](CDocument& d) {
             SetText(d, kFront + kFrontMono + u"/Frame/Width", u"1001");
             SetText(d, kFront + kFrontMono + u"/Format/Compressions/Enum/Value", u"Group4");
         },
         {{14, 4, 1201}}},
        // Without sRGB: 14000 converts to 16800 and back to (168000 + 6) / 12 = 14000, no rule;
        // 14001 gives 16801 -> 14001 > 14000, so automatic brightness (byte 44 15) falls back to 80h.
        {"Length14000KeepsAutoBrightness",
         IDR_XML_SUPPORTED_SETTINGS,
         false,
         [](CDocument& d) {
             SetText(d, kFront + kFrontMono + Child(paths::kFrameLength), u"14000");
             SetCurrent(d, kMonoIq + Child(paths::kAutoBrightness), u"On");
         },
         {{18, 4, 16800}, {44, 1, 15}}},
        {"Length14001SwitchesOff",
         IDR_XML_SUPPORTED_SETTINGS,
         false,
         [](CDocument& d) {
             SetText(d, kFront + kFrontMono + Child(paths::kFrameLength), u"14001");
             SetCurrent(d, kMonoIq + Child(paths::kAutoBrightness), u"On");
         },
         {{18, 4, 16801}, {44, 1, 0x80}}},
        // Resource 110 has no automatic crop to ask for: folded-corner detection reaches the device
        // (42 = 20h exit speed | 10h) up to a length of 14000 and the length rule takes it away at
        // 14001. 110 has no DogEarLength: bytes 76-79 stay 0.
        {"FoldedCornerLength14000On110",
         IDR_XML_SUPPORTED_SETTINGS,
         false,
         [](CDocument& d) {
             SetText(d, kFront + kFrontMono + Child(paths::kFrameLength), u"14000");
             SetCurrent(d, kAdf + u"//Item[@ID=\"DogEar\"]/IsEnabled", u"On");
         },
         {{42, 1, 0x30}, {76, 4, 0}, {44, 1, 0x80}}},
        {"FoldedCornerLength14001Off110",
         IDR_XML_SUPPORTED_SETTINGS,
         false,
         [](CDocument& d) {
             SetText(d, kFront + kFrontMono + Child(paths::kFrameLength), u"14001");
             SetCurrent(d, kAdf + u"//Item[@ID=\"DogEar\"]/IsEnabled", u"On");
         },
         {{42, 1, 0x20}}},
        // sRGB, maximum 5024 lines, 300 dpi. 17000 -> 20400 -> 300 * 20400 / 1200 = 5100 lines:
        // automatic crop goes (41 and 56 cleared, 62 bits 4-5 cleared, 47 bit 6 kept).
        {"LinesAboveMaximum",
         IDR_XML_SUPPORTED_SETTINGS_SRGB,
         true,
         [](CDocument& d) { SetText(d, kFront + kFrontMono + Child(paths::kFrameLength), u"17000"); },
         {{41, 1, 0}, {56, 1, 0}, {62, 1, 0}, {47, 1, 0x40}, {44, 1, 0x80}}},
        // 16747 -> (200964 + 5) / 10 = 20096 -> 5024 lines: not above, automatic crop stays.
        {"LinesAtMaximum",
         IDR_XML_SUPPORTED_SETTINGS_SRGB,
         true,
         [](CDocument& d) { SetText(d, kFront + kFrontMono + Child(paths::kFrameLength), u"16747"); },
         {{41, 1, 0x08}, {56, 1, 0x40}, {62, 1, 0x30}}},
        // Rotation 90 in quarter turns: byte 74 = 1 + 1 * 40h; above 5504 lines the rotation goes:
        // 18350 -> 22020 -> 5505 lines.
        {"Rotation90",
         IDR_XML_SUPPORTED_SETTINGS_SRGB,
         true,
         [](CDocument& d) { SetCurrent(d, kFront + Child(paths::kRotations), u"90"); },
         {{74, 1, 0x41}}},
        {"RotationDroppedPast5504Lines",
         IDR_XML_SUPPORTED_SETTINGS_SRGB,
         true,
         [](CDocument& d) {
             SetCurrent(d, kFront + Child(paths::kRotations), u"90");
             SetText(d, kFront + kFrontMono + Child(paths::kFrameLength), u"18350");
         },
         {{74, 1, 0x01}}},
        // Only the front image source: the back main window is its copy and keeps code 1.
        {"RotationCopiedToBack",
         IDR_XML_SUPPORTED_SETTINGS_SRGB,
         true,
         [](CDocument& d) {
             SetCurrent(d, kFront + Child(paths::kRotations), u"90");
             SetCurrent(d, kFront + Child(paths::kAlternateSides), u"On");
         },
         {{0, 1, 0x80}, {74, 1, 0x41}},
         true},
        // Long-document mode: 47 = 20h + 40h length detection; 80: 195000 * 12 / 10 = 234000; no
        // crop (41, 56 zero), no rotation, blank pages, colour detection or sheet detection; 62 keeps
        // the automatic size of the over-scan "Auto" frame.
        {"LongDocumentMode",
         IDR_XML_SUPPORTED_SETTINGS_SRGB,
         true,
         [](CDocument& d) {
             SetCurrent(d, kAdf + Child(paths::kLongDocumentMode), u"On");
             SetCurrent(d, kFront + Child(paths::kRotations), u"90");
             SetCurrent(d, kFront + Child(paths::kDiscardBlankPages), u"On");
             SetCurrent(d, kFront + Child(paths::kAutoColor), u"On");
             SetCurrent(d, kAdf + u"//Item[@ID=\"ControlSheet\"]/IsEnabled", u"On");
             SetCurrent(d, kAdf + u"//Item[@ID=\"SeparationSheet\"]/IsEnabled", u"On");
         },
         {{47, 1, 0x60},
          {80, 4, 234000},
          {41, 1, 0},
          {56, 1, 0},
          {74, 1, 0x01},
          {68, 1, 0},
          {69, 1, 0},
          {62, 1, 0x30}}},
        // Blank pages: C0h and the threshold 20; automatic colour: C0h and ratio 200.
        {"BlankPagesAndAutoColor",
         IDR_XML_SUPPORTED_SETTINGS_SRGB,
         true,
         [](CDocument& d) {
             SetCurrent(d, kFront + Child(paths::kDiscardBlankPages), u"On");
             SetCurrent(d, kFront + Child(paths::kAutoColor), u"On");
             SetCurrent(d, kFront + u"/AutoColorIgnoreBackground", u"On");
         },
         {{68, 1, 0xC0}, {70, 2, 20}, {69, 1, 0xE0}, {72, 2, 200}}},
        // Bit-depth reductions of the mono stream (threshold 128, dynamic sensitivity 14,
        // character brightness 3): composition, pattern, threshold, 58, 59.
        {"ReductionThreshold",
         IDR_XML_SUPPORTED_SETTINGS,
         false,
         [](CDocument& d) {
             SetCurrent(d, kMonoIq + Child(paths::kBitDepthReductions), u"Threshold");
             SetText(d, kMonoIq + u"/Threshold/Range/Value", u"0"); // 0 becomes 1
         },
         {{25, 1, 0}, {27, 2, 0}, {23, 1, 1}, {58, 1, 0}}},
        {"ReductionErrorDiffusion",
         IDR_XML_SUPPORTED_SETTINGS,
         false,
         [](CDocument& d) { SetCurrent(d, kMonoIq + Child(paths::kBitDepthReductions), u"ErrorDiffusion"); },
         {{25, 1, 1}, {27, 2, 4}, {23, 1, 0x80}, {59, 1, 0}}},
        {"ReductionHalftone",
         IDR_XML_SUPPORTED_SETTINGS,
         false,
         [](CDocument& d) { SetCurrent(d, kMonoIq + Child(paths::kBitDepthReductions), u"Halftone"); },
         {{25, 1, 1}, {27, 2, 2}}},
        // Without sRGB a text-and-graphics reduction gives 59 = 80h.
        {"ReductionTextBayer",
         IDR_XML_SUPPORTED_SETTINGS,
         false,
         [](CDocument& d) {
             SetCurrent(d, kMonoIq + Child(paths::kBitDepthReductions), u"TextAndGraphics(Bayer)");
         },
         {{25, 1, 1}, {27, 2, 0}, {59, 1, 0x80}}},
        // With it 86h - 3 = 83h.
        {"ReductionTextEdSrgb",
         IDR_XML_SUPPORTED_SETTINGS_SRGB,
         true,
         [](CDocument& d) {
             SetCurrent(d, kMonoIq + Child(paths::kBitDepthReductions), u"TextAndGraphics(ED)");
         },
         {{25, 1, 1}, {27, 2, 4}, {59, 1, 0x83}}},
        // Image emphasis "Medium" with dynamic threshold on sRGB: 43 = 2, 58 = (31 - 17) / 3 + 49 = 53;
        // without sRGB 58 stays 31.
        {"EmphasisSrgb",
         IDR_XML_SUPPORTED_SETTINGS_SRGB,
         true,
         [](CDocument& d) { SetCurrent(d, kMonoIq + Child(paths::kImageEmphasis), u"Medium"); },
         {{43, 1, 2}, {58, 1, 53}}},
        {"EmphasisStandard",
         IDR_XML_SUPPORTED_SETTINGS,
         false,
         [](CDocument& d) { SetCurrent(d, kMonoIq + Child(paths::kImageEmphasis), u"Auto"); },
         {{43, 1, 15}, {58, 1, 31}}},
        // Despeckle radius 3, dropout green (45 bits 4-5 = 2), invert, mirror (42 = 20h + 80h).
        {"MonoProcessing",
         IDR_XML_SUPPORTED_SETTINGS,
         false,
         [](CDocument& d) {
             SetCurrent(d, kMonoIq + Child(paths::kDespeckle), u"On");
             SetCurrent(d, kMonoIq + Child(paths::kFilters), u"Green");
             SetCurrent(d, kMonoIq + u"/Invert", u"On");
             SetCurrent(d, kFront + kFrontMono + u"/Format/PixelOrders", u"RightLeft");
             SetCurrent(d, kMonoIq + Child(paths::kWhiteFromPaper), u"On");
         },
         {{61, 1, 3}, {45, 1, 0x20}, {29, 1, 0x80}, {42, 1, 0xA0}, {60, 1, 0x80}}},
        // Smooth line pattern 2 on both: 74 = 1 + 2 * 4 + 20h = 29h.
        {"SmoothLine",
         IDR_XML_SUPPORTED_SETTINGS_SRGB,
         true,
         [](CDocument& d) {
             SetCurrent(d, kMonoIq + Child(paths::kSmoothLine) + Child(paths::kIsEnabled), u"On");
         },
         {{74, 1, 0x29}}},
        // Colour stream with JPEG "On", ratio 80, subsampling 4: 32 = 81h, 33 = 80, 46 = 10h;
        // composition 5, 24 bits, contrast kept 0.
        {"ColourJpegSubsampling4",
         IDR_XML_SUPPORTED_SETTINGS_SRGB,
         true,
         [](CDocument& d) {
             SelectColour(d);
             SetCurrent(d, kFront + kFrontColor + u"//CompressionSubSamping", u"4");
             SetCurrent(d, kFront + kFrontColor + u"//ColorCorrection", u"Linear");
         },
         {{25, 1, 5}, {26, 1, 24}, {32, 1, 0x81}, {33, 1, 80}, {46, 1, 0x10}, {44, 1, 2}, {30, 2, 0}}},
        // "CRT" on this model: 23 = 81h, 22 = 81h, 24 = 7Fh, 46 = 30h (subsampling 2) | 30h, 43 = 0,
        // 64 = 65 = 80h, 44 = 1.
        {"ColourCrt",
         IDR_XML_SUPPORTED_SETTINGS_SRGB,
         true,
         [](CDocument& d) {
             SelectColour(d);
             SetCurrent(d, kFront + kFrontColor + u"//ColorCorrection", u"CRT");
         },
         {{22, 1, 0x81},
          {23, 1, 0x81},
          {24, 1, 0x7F},
          {46, 1, 0x30},
          {43, 1, 0},
          {64, 1, 0x80},
          {65, 1, 0x80},
          {44, 1, 1}}},
        // "sRGB": 44 = 0 and 46 bit 0 on top of subsampling 2 (30h).
        {"ColourSrgb",
         IDR_XML_SUPPORTED_SETTINGS_SRGB,
         true,
         [](CDocument& d) {
             SelectColour(d);
             SetCurrent(d, kFront + kFrontColor + u"//ColorCorrection", u"sRGB");
         },
         {{44, 1, 0}, {46, 1, 0x31}}},
        // Folded corner needs automatic crop: on in 111 it gives 42 bit 4 and 400 * 12 / 10 = 480.
        {"FoldedCorner",
         IDR_XML_SUPPORTED_SETTINGS_SRGB,
         true,
         [](CDocument& d) { SetCurrent(d, kAdf + u"//Item[@ID=\"DogEar\"]/IsEnabled", u"On"); },
         {{42, 1, 0x30}, {76, 4, 480}}},
        // With automatic crop offered but off, folded-corner detection goes: 42 keeps only 20h.
        {"FoldedCornerWithoutCrop",
         IDR_XML_SUPPORTED_SETTINGS_SRGB,
         true,
         [](CDocument& d) {
             SetCurrent(d, kAdf + u"//Item[@ID=\"DogEar\"]/IsEnabled", u"On");
             SetCurrent(d, kFront + Child(paths::kAutoCrop), u"Off");
         },
         {{42, 1, 0x20}}},
        // Double feed "On" with "StopAndContinue" and sensitivity 0: 56 = 10h | 40h (crop),
        // 41 = 01h | 08h, 42 = 20h | 08h; all three sensors used.
        {"DoubleFeed",
         IDR_XML_SUPPORTED_SETTINGS_SRGB,
         true,
         [](CDocument& d) { SetCurrent(d, kAdf + u"//Item[@ID=\"Ultrasonic\"]/IsEnabled", u"On"); },
         {{56, 1, 0x50}, {41, 1, 0x09}, {42, 1, 0x28}, {45, 1, 0}}},
        // Manual feed, fragile paper, single operation, separation sheet "IncludeStop".
        {"FeedingValues",
         IDR_XML_SUPPORTED_SETTINGS,
         false,
         [](CDocument& d) {
             SetCurrent(d, kAdf + u"/AutoFeed/IsEnabled", u"Off");
             SetCurrent(d, kAdf + Child(paths::kPaperHandling), u"Fragile");
             SetCurrent(d, kAdf + Child(paths::kOperatingModes), u"Single");
             SetCurrent(d, kAdf + u"//Item[@ID=\"SeparationSheet\"]/IsEnabled", u"On");
             SetCurrent(d, kAdf + u"//Item[@ID=\"SeparationSheet\"]/Action", u"IncludeStop");
         },
         {{62, 1, 0x4C}, {56, 1, 0x02}, {57, 1, 0x01}}},
    };
}

TEST_F(WindowDescriptorTest, EachSettingGivesItsBytes) {
    for (const SettingCase& settingCase : Cases()) {
        SCOPED_TRACE(settingCase.pszName);
        ScopedDeviceValues deviceValues;
        deviceValues.Clear();
        if (settingCase.bSrgb) {
            deviceValues.SupportFeatures(0, 0, SUPPORT_SRGB).MaxLength(5024);
        }
        CDocument document(BuiltIn(settingCase.uResource));
        settingCase.edit(document);
        CWindowEngine engine;
        ASSERT_TRUE(engine.ResetWith(document.Xml()));
        const WindowDescriptor& window = *engine.GetWindowDescription(settingCase.bBack, false);
        for (const ExpectedField& field : settingCase.fields) {
            EXPECT_EQ(FieldOf(window, field), field.dwValue) << "offset " << field.uOffset;
        }
    }
}

// The document with the back image source listed before the front one.
std::u16string BackListedFirst(const std::u16string& strXml) {
    const std::size_t uFront = strXml.find(u"<Item Name=\"ImageSource\" ID=\"Front1\"");
    const std::size_t uBack = strXml.find(u"<Item Name=\"ImageSource\" ID=\"Back1\"");
    const std::size_t uListEnd = strXml.rfind(u"</List>", strXml.find(u"</ImageSources>", uBack));
    if (uFront == std::u16string::npos || uBack == std::u16string::npos || uListEnd < uBack) {
        return std::u16string();
    }
    std::u16string strOut = strXml;
    const std::u16string strBackItem = strOut.substr(uBack, uListEnd - uBack);
    strOut.erase(uBack, uListEnd - uBack);
    strOut.insert(uFront, strBackItem);
    return strOut;
}

// Both image sources with rotation 90 and alternate sides: front code 1, back (90 + 180) mod 360 =
// 270, code 3; the same when the document lists the back source first.
TEST_F(WindowDescriptorTest, AlternateSidesTurnTheBackWindow) {
    WithSrgb(5024);
    CDocument document(BuiltIn(IDR_XML_SUPPORTED_SETTINGS_SRGB));
    ASSERT_TRUE(document.SetAttribute(kBack, u"IsSet", u"true"));
    for (const std::u16string& strSource : {kFront, kBack}) {
        SetCurrent(document, strSource + Child(paths::kRotations), u"90");
        SetCurrent(document, strSource + Child(paths::kAlternateSides), u"On");
    }
    // The back stream 200 dpi tells the sides apart.
    SetCurrent(document, kBack + u"//Item[@ID=\"Mono2\"]/Resolutions", u"200");
    const std::u16string strBackFirst = BackListedFirst(document.Xml());
    ASSERT_FALSE(strBackFirst.empty());
    for (const std::u16string& strDocument : {document.Xml(), strBackFirst}) {
        CWindowEngine engine;
        ASSERT_TRUE(engine.ResetWith(strDocument));
        EXPECT_EQ(engine.m_aSourceRecords[0].bySourceMode, SOURCE_MODE_DUPLEX);
        EXPECT_EQ(engine.GetWindowDescription(false, false)->bySourceControl, 0x41);
        EXPECT_EQ(+engine.GetWindowDescription(false, false)->wXRes, 300);
        EXPECT_EQ(engine.GetWindowDescription(true, false)->bySourceControl, 0xC1);
        EXPECT_EQ(+engine.GetWindowDescription(true, false)->wXRes, 200);
        EXPECT_EQ(engine.GetWindowDescription(true, false)->byWindowIdentifier, 0x80);
    }
}

// Frame values far beyond the fields: 64-bit arithmetic, clamped. Top and length 2147483647 convert
// to (2147483647 * 12 + 5) / 10 = 2576980376 each; their sum does not fit 32 bits and is clamped.
TEST_F(WindowDescriptorTest, HugeFrameValuesDoNotWrap) {
    CDocument document(BuiltIn(IDR_XML_SUPPORTED_SETTINGS));
    SetText(document, kFront + kFrontMono + u"/Frame/Top", u"2147483647");
    SetText(document, kFront + kFrontMono + Child(paths::kFrameLength), u"2147483647");
    SetText(document, kFront + kFrontMono + u"/Frame/Width", u"2147483647");
    ASSERT_TRUE(m_Engine.ResetWith(document.Xml()));
    const WindowDescriptor& window = *m_Engine.GetWindowDescription(false, false);
    EXPECT_EQ(+window.dwUpperLeftY, 2576980376u);
    EXPECT_EQ(+window.dwLength, 2576980376u);
    EXPECT_EQ(+window.dwDocumentLength, 0xFFFFFFFFu);
    EXPECT_EQ(+window.dwWidth, 10200u);
}

// A failing conversion leaves every record as the last good one left it: the descriptors and also
// the feeding and patch-code values, which the conversion reaches before the failing stream.
TEST_F(WindowDescriptorTest, AFailedConversionCommitsNothing) {
    struct Failure {
        const char* pszName;
        std::function<void(CDocument&)> edit;
        const char16_t* pszMessage;
    };
    const Failure failures[] = {
        {"NoFrame", [](CDocument& d) { ASSERT_TRUE(d.Remove(kFront + kFrontMono + Child(paths::kFrame))); },
         u"ConvertXmlToSettings cannot find Frame"},
        {"BadReduction",
         [](CDocument& d) { SetText(d, kMonoIq + u"/BitDepthReductions/Enum/Value[@IsCurrent]", u"Odd"); },
         u"ConvertXmlToSettings failed because of unsupported Bitdepth reduction"},
        {"NoWidth", [](CDocument& d) { SetText(d, kFront + kFrontMono + u"/Frame/Width", u"0"); },
         u"ConvertXmlToSettings cannot find Frame.Width"},
        {"NoResolution",
         [](CDocument& d) { ASSERT_TRUE(d.Remove(kFront + kFrontMono + Child(paths::kResolutions))); },
         u"ConvertXmlToSettings cannot find current resolution"},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.pszName);
        CWindowEngine engine;
        engine.SetSupportedSettingsResource(IDR_XML_SUPPORTED_SETTINGS);
        ASSERT_TRUE(engine.Reset());
        const DescriptorBytes before = BytesOf(*engine.GetWindowDescription(false, false));

        CDocument document(BuiltIn(IDR_XML_SUPPORTED_SETTINGS));
        SetCurrent(document, kAdf + u"/AutoFeed/IsEnabled", u"Off");
        SetCurrent(document, kAdf + u"//Item[@ID=\"PatchCode\"]/IsEnabled", u"On");
        SetCurrent(document, kAdf + u"//Item[@ID=\"PatchCode\"]/Action", u"ExcludeContinue");
        SetCurrent(document, kAdf + Child(paths::kOperatingModes), u"Single");
        failure.edit(document);
        EXPECT_FALSE(engine.ResetWith(document.Xml()));
        EXPECT_TRUE(Logged(failure.pszMessage));
        EXPECT_TRUE(Logged(u"UpdateCurrent failed because ConvertXmlToSettings failed"));
        EXPECT_TRUE(SameBytes(BytesOf(*engine.GetWindowDescription(false, false)), before));
        EXPECT_EQ(engine.m_byManualFeed, 0);
        EXPECT_EQ(engine.m_byPatchCodeDetection, 0);
        EXPECT_EQ(engine.m_aSourceRecords[0].byExcludePatchCode, 0);
        EXPECT_EQ(engine.m_PatchCodeRecord.byPatchCodeMode, 0);
    }
}

// Patch code "On": threshold 128, mode 80h, the search area of the front main window in pixels at
// 300 dpi: 0, 0, 10200 * 300 / 1200 = 2550, 13200 * 300 / 1200 = 3300; "Horizontal" and "Reverse"
// give 3; "ExcludeContinue" excludes its images.
TEST_F(WindowDescriptorTest, PatchCodeRecord) {
    CDocument document(BuiltIn(IDR_XML_SUPPORTED_SETTINGS));
    const std::u16string strSensor = kAdf + u"//Item[@ID=\"PatchCode\"]";
    SetCurrent(document, strSensor + Child(paths::kIsEnabled), u"On");
    SetCurrent(document, strSensor + Child(paths::kAction), u"ExcludeContinue");
    SetCurrent(document, strSensor + Child(paths::kPatchDirection), u"Horizontal");
    SetCurrent(document, strSensor + Child(paths::kPatchSearch), u"Reverse");
    SetText(document, kFront + kFrontMono + u"/Frame/Left", u"1000");
    ASSERT_TRUE(m_Engine.ResetWith(document.Xml()));
    const PatchCodeRecord& record = m_Engine.m_PatchCodeRecord;
    EXPECT_EQ(m_Engine.m_byPatchCodeDetection, 1);
    EXPECT_EQ(record.byPatchCodeThreshold, 128);
    EXPECT_EQ(record.byPatchCodeMode, 0x80);
    EXPECT_EQ(record.byPatchCodeOptions, 0x03);
    // Left 1000 -> 1200 -> 300 pixels.
    EXPECT_EQ(+record.wSearchLeft, 300);
    EXPECT_EQ(+record.wSearchTop, 0);
    EXPECT_EQ(+record.wSearchWidth, 2550);
    EXPECT_EQ(+record.wSearchLength, 3300);
    EXPECT_EQ(m_Engine.m_aSourceRecords[0].byExcludePatchCode, 1);
}

} // namespace
} // namespace settings_tests

namespace settings_tests {
namespace {

// A "Dynamic" stream without its sensitivity: the stream's remaining values are left out (58 and
// 57 stay 0) but the conversion is committed.
TEST_F(WindowDescriptorTest, AMissingSensitivityEndsOnlyTheStream) {
    CDocument document(BuiltIn(IDR_XML_SUPPORTED_SETTINGS));
    ASSERT_TRUE(document.Remove(kMonoIq + Child(paths::kDynamicThresholdSensitivity)));
    ASSERT_TRUE(m_Engine.ResetWith(document.Xml()));
    EXPECT_TRUE(Logged(u"ConvertXmlToSettings cannot find DynamicThresholdSensitivity"));
    const WindowDescriptor& window = *m_Engine.GetWindowDescription(false, false);
    EXPECT_EQ(+window.wXRes, 300);
    EXPECT_EQ(window.byAutoThresholdMode, 0);
    EXPECT_EQ(window.byContinuScanningPage, 0);
}

} // namespace
} // namespace settings_tests
