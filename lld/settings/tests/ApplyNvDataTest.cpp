// ApplyNvData: device data written under HardwareSettings and the document pruned for the device
// and the hardware switches, on the built-in documents and on small documents.
#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "DeviceValuesFixture.h"
#include "SettingsFixture.h"
#include "interfaces/SettingsDocumentPaths.h"

namespace settings_tests {
namespace {

namespace paths = settings_paths;

// The real device-data merge with a conversion that does nothing, so that Reset runs it on the
// built-in documents.
class CNvDataSettings : public CScannerSettings_Eng {
public:
    // The document shows the two USB ids in decimal: 0x01B3 is written as ModelID 435 and 0xF2C4
    // as VendorID 62148. The default firmware version is not set here, so the merge takes the one
    // in the document unless a test sets its own first.
    CNvDataSettings() {
        m_strModel = u"QL8872";
        m_strProductName = u"Test Product";
        m_strVendorName = u"Test Vendor";
        m_dwUsbProductId = 0x01B3;
        m_dwUsbVendorId = 0xF2C4;
    }
    bool ConvertXmlToSettings(BSTR) override { return true; }

    // The document in the store without running anything on it.
    bool Load(const std::u16string& strDocument) { return m_Store.LoadXML(strDocument.c_str()); }
    // Gives the whole document as text, copied out of the BSTR before that is freed, so the result
    // stays as it was when later runs change the store.
    std::u16string Document() {
        CComBSTR bstr;
        m_Store.GetDocumentXML(bstr);
        return std::u16string(BstrView(bstr));
    }
};

// Ends with a slash so that a test can append an element name or a longer path such as
// OffTimeout/Range/Value.
const std::u16string kHardware = u"/Scanner/HardwareSettings/";

class ApplyNvDataTest : public SettingsTest {
protected:
    // The device values belong to the process, not to the fixture, so they are cleared before each
    // test; otherwise a test could see what an earlier one set.
    void SetUp() override {
        SettingsTest::SetUp();
        m_Device.Clear();
    }
    // Reset runs the merge itself, so device values, versions and switches must be set before this
    // call to have any effect on the result. A failed assertion here leaves only this helper, and
    // the calling test goes on.
    void Load(UINT uResource) {
        m_Settings.SetSupportedSettingsResource(uResource);
        ASSERT_TRUE(m_Settings.Reset());
    }
    CDocument Result() { return CDocument(m_Settings.Document()); }
    // Any line but the trace's entry and exit.
    bool LoggedError() {
        // Counts every other line whatever its level, so a mere warning or information line also
        // makes this true.
        for (const std::u16string& strLine : m_Log.Log().Messages()) {
            if (!strLine.ends_with(u" Entered.") && !strLine.ends_with(u" Exited.")) {
                return true;
            }
        }
        return false;
    }

    // Declared before the settings object, so it is built first and destroyed last.
    ScopedDeviceValues m_Device;
    CNvDataSettings m_Settings;
};

// Nothing has been loaded, so the merge has no document to work on; it must return true and log
// nothing but its trace.
TEST_F(ApplyNvDataTest, AnEmptyStoreSucceedsQuietly) {
    EXPECT_TRUE(m_Settings.ApplyNvData());
    EXPECT_FALSE(LoggedError());
}

TEST_F(ApplyNvDataTest, WritesTheDeviceDataUnderHardwareSettings) {
    // 0xC0 sets the two background bits, 0x80 for the front and 0x40 for the back, and leaves both
    // imprinter bits clear. That is why the table below expects 1 for the two backgrounds and 0
    // for the two imprinters.
    SupportInfo info{};
    info.bySupportedFeatures = 0xC0;
    info.wTotalMemorySize = 64;
    m_Device.SupportBytes(info)
        .Times(10, 30, 5, 240, 15)
        .Counters(123456, 2000, 300, 400000, 20000)
        .SerialNumber(u"SN0042")
        .FirmwareRevision(u"1.05");
    // Set before Load, because the merge that writes them runs inside it.
    m_Settings.m_strDriverVersion = u"4, 1, 0, 7";
    m_Settings.m_strDataSourceVersion = u"4, 1, 0, 8";
    Load(IDR_XML_SUPPORTED_SETTINGS);

    CDocument document = Result();
    const std::pair<const char16_t*, const char16_t*> expected[] = {
        {u"FrontBackground", u"1"},
        {u"BackBackground", u"1"},
        {u"FrontPreImprinter", u"0"},
        {u"BackPostImprinter", u"0"},
        {u"ScannerMemory", u"64"},
        {u"SleepTimeout/Range/Value", u"10"},
        {u"OffTimeout/Range/Value", u"30"},
        {u"RollerScanCount", u"2000"},
        {u"ClearRollerScanCount", u"300"},
        {u"ADFCount", u"123456"},
        {u"RollerScanWarning", u"400000"},
        {u"ClearRollerScanWarning", u"20000"},
        {u"ProductName", u"Test Product"},
        {u"VendorName", u"Test Vendor"},
        {u"ModelID", u"435"},
        {u"VendorID", u"62148"},
        {u"ScannerModel", u"QL8872"},
        {u"SerialNumber", u"SN0042"},
        {u"FirmwareVersion", u"1.05"},
        {u"DriverVersion", u"4, 1, 0, 7"},
        {u"TWAINDSVersion", u"4, 1, 0, 8"},
        {u"CanUpdateFirmware", u"0"},
        {u"DefaultFirmwareVersion", u"1.02"},
    };
    for (const auto& [pszElement, pszValue] : expected) {
        // A narrow stream cannot print char16_t text, so a failure shows the length of the element
        // name instead: 7 can only be ModelID, but 8 may be ADFCount or VendorID.
        EXPECT_EQ(document.Text(kHardware + pszElement), pszValue) << std::u16string(pszElement).size();
    }
    // The last three arguments of Times end up as attributes of the same element that holds the
    // time itself: 5, 240 and 15 beside the value 30.
    const std::u16string strOff = kHardware + u"OffTimeout/Range/Value";
    EXPECT_EQ(document.Attribute(strOff, u"Minimum"), u"5");
    EXPECT_EQ(document.Attribute(strOff, u"Maximum"), u"240");
    EXPECT_EQ(document.Attribute(strOff, u"Default"), u"15");
    // An empty default firmware version is taken from the document.
    EXPECT_EQ(m_Settings.GetDefaultFirmwareVersion(), u"1.02");
    EXPECT_FALSE(LoggedError());
}

TEST_F(ApplyNvDataTest, TheDriverFirmwareVersionAndCountersBeyondThirtyOneBitsAreWritten) {
    // Both values need the top bit of a DWORD. Written through a signed 32-bit integer, 0x80000000
    // would come out as -2147483648 and 0xFFFFFFFF as -1.
    m_Device.Counters(0x80000000u, 0, 0, 0xFFFFFFFFu, 0);
    // A version the object already has wins over the 1.02 of the document, the reverse of the
    // previous test.
    m_Settings.m_strDefaultFirmwareVersion = u"2.10";
    m_Settings.m_byCanUpdateFirmware = 1;
    Load(IDR_XML_SUPPORTED_SETTINGS_SRGB);
    CDocument document = Result();
    EXPECT_EQ(document.Text(kHardware + u"DefaultFirmwareVersion"), u"2.10");
    EXPECT_EQ(document.Text(kHardware + u"CanUpdateFirmware"), u"1");
    EXPECT_EQ(document.Text(kHardware + u"ADFCount"), u"2147483648");
    EXPECT_EQ(document.Text(kHardware + u"RollerScanWarning"), u"4294967295");
}

TEST_F(ApplyNvDataTest, AFailedWriteStopsBeforePruningButThePowerOffTimeDoesNot) {
    // No OffTimeout: its write is refused, logged, and the merge goes on.
    m_Device.Times(10, 30);
    ASSERT_TRUE(m_Settings.Load(u"<Scanner><HardwareSettings><SleepTimeout><Range><Value>15</Value></Range>"
                                u"</SleepTimeout></HardwareSettings><AutoColor/></Scanner>"));
    // With this switch off, the pruning removes AutoColor. The element therefore shows how far a
    // run got: gone means that the pruning was reached, still there means that the run stopped
    // earlier.
    m_Settings.m_abyHWSwitches[HWSwitchACD] = 0;
    EXPECT_TRUE(m_Settings.ApplyNvData());
    EXPECT_TRUE(Logged(u"ApplyNvData failed to set PowerOffTime = 30"));
    EXPECT_FALSE(Result().Has(u"//AutoColor"));

    // No SleepTimeout: that write must succeed, so nothing after it runs.
    ASSERT_TRUE(m_Settings.Load(u"<Scanner><HardwareSettings/><AutoColor/></Scanner>"));
    // The switch is still off from the first half, so AutoColor can survive only because the run
    // ended before the pruning.
    EXPECT_FALSE(m_Settings.ApplyNvData());
    EXPECT_TRUE(Logged(u"ApplyNvData failed to set SleepTimeout/Range/Value = 10"));
    CDocument document = Result();
    // These two checks fix the order of the writes. ScannerMemory comes before the sleep time and
    // is there, created although the document had no such element; ProductName comes after it and
    // was never written.
    EXPECT_EQ(document.Text(u"//ScannerMemory"), u"0");
    EXPECT_FALSE(document.Has(u"//ProductName"));
    EXPECT_TRUE(document.Has(u"//AutoColor"));
}

// Imprinter items, counter-start settings and image sources with a background, as a device with
// imprinters describes them.
std::u16string ImprinterDocument() {
    // Each imprinter item sits two levels below its container, Item in List in PreImprinter, which
    // is the distance the imprinter rule climbs before it removes a node. Background 7 is neither
    // of the fills the tests expect, so an attribute that was not rewritten can be told apart. The
    // third image source has no Type on purpose.
    return u"<Scanner><Imprinting>"
           u"<PreImprinter><List><Item Name=\"Imprinter\" ID=\"TopBefore\"><ResetValue>1</ResetValue>"
           u"<Level2CounterStart>0</Level2CounterStart></Item></List></PreImprinter>"
           u"<PostImprinter><List><Item Name=\"Imprinter\" ID=\"BottomAfter\"><Level3CounterStart>0"
           u"</Level3CounterStart></Item></List></PostImprinter></Imprinting>"
           u"<Sensors><List><Item Name=\"Sensor\" ID=\"PatchCode\"><Supported><List>"
           u"<Item Name=\"PatchCodeType\" ID=\"Patch3\">Patch3</Item>"
           u"<Item Name=\"PatchCodeType\" "
           u"ID=\"Patch4\">Patch4</Item></List></Supported></Item></List></Sensors>"
           u"<ImageSources><List>"
           u"<Item Name=\"ImageSource\" ID=\"F\" Type=\"Front\" Background=\"7\"/>"
           u"<Item Name=\"ImageSource\" ID=\"B\" Type=\"Back\" Background=\"7\"/>"
           u"<Item Name=\"ImageSource\" ID=\"U\" Background=\"7\"/>"
           u"</List></ImageSources></Scanner>";
}

TEST_F(ApplyNvDataTest, ImprintersFollowTheInstalledOptions) {
    struct Case {
        BYTE byFeatures;
        bool bPreKept;
        bool bPostKept;
        const char16_t* pszTopCurrent;
        const char16_t* pszBottomCurrent;
    };
    // Bit 0x02 is the top imprinter and 0x01 the bottom one. With 0x03 the top rule runs first and
    // marks its item, so the bottom rule may keep its container but not mark anything.
    const Case cases[] = {
        {0x00, false, false, u"<none>", u"<none>"},
        {0x02, true, false, u"true", u"<none>"},
        {0x01, false, true, u"<none>", u"true"},
        // Only one of the two is marked current.
        {0x03, true, true, u"true", u"<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byFeatures));
        m_Device.SupportFeatures(c.byFeatures);
        // Loaded anew in each round, since the round before has removed containers and added marks
        // that no rule undoes.
        ASSERT_TRUE(m_Settings.Load(ImprinterDocument()));
        EXPECT_TRUE(m_Settings.ApplyNvData());
        CDocument document = Result();
        EXPECT_EQ(document.Has(u"//PreImprinter"), c.bPreKept);
        EXPECT_EQ(document.Has(u"//PostImprinter"), c.bPostKept);
        // Only the container of the one imprinter may go. A removal one level too high would take
        // Imprinting, and the other imprinter with it.
        EXPECT_TRUE(document.Has(u"/Scanner/Imprinting"));
        EXPECT_EQ(document.Attribute(u"//Item[@ID=\"TopBefore\"]", u"IsCurrent"), c.pszTopCurrent);
        EXPECT_EQ(document.Attribute(u"//Item[@ID=\"BottomAfter\"]", u"IsCurrent"), c.pszBottomCurrent);
    }
}

TEST_F(ApplyNvDataTest, CounterStartsGoWithoutTheFontCapability) {
    struct Case {
        BYTE byFeatures;
        BYTE byPFont;
        bool bRemoved;
    };
    // Only bit 0x10 of the font byte counts: 0xEF has every other bit set and the items still go.
    // The last case also shows that a single imprinter is enough for the rule to apply.
    const Case cases[] = {{0x03, 0x00, true}, {0x03, 0x10, false}, {0x02, 0xEF, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.byFeatures) << " " << int(c.byPFont));
        m_Device.SupportFeatures(c.byFeatures, c.byPFont);
        ASSERT_TRUE(m_Settings.Load(ImprinterDocument()));
        EXPECT_TRUE(m_Settings.ApplyNvData());
        CDocument document = Result();
        for (const char16_t* pszPath :
             {u"//ResetValue", u"//Level2CounterStart", u"//Level3CounterStart", u"//Item[@ID='Patch4']"}) {
            EXPECT_EQ(document.Has(pszPath), !c.bRemoved) << std::u16string(pszPath).size();
        }
        // The patch code rule matches on the ID as well as the name, so the neighbour with the
        // same Name must stay.
        EXPECT_TRUE(document.Has(u"//Item[@ID='Patch3']"));
    }
}

TEST_F(ApplyNvDataTest, ImageSourceBackgroundsTakeTheFillOfTheDeviceBackground) {
    struct Case {
        BYTE byFeatures;
        const char16_t* pszFront;
        const char16_t* pszBack;
    };
    // A set bit means a black background and fill 0, a clear one white and fill 255. For 0x80 the
    // front takes the second fill byte, 0, and the back the third, 255.
    const Case cases[] = {
        {0xC0, u"0", u"0"}, {0x00, u"255", u"255"}, {0x80, u"0", u"255"}, {0x40, u"255", u"0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byFeatures));
        // Both imprinters and the font bit are added so that the imprinter and counter rules
        // remove nothing, and only the background bits differ between the rounds.
        m_Device.SupportFeatures(c.byFeatures | 0x03, 0x10);
        ASSERT_TRUE(m_Settings.Load(ImprinterDocument()));
        EXPECT_TRUE(m_Settings.ApplyNvData());
        CDocument document = Result();
        EXPECT_EQ(document.Attribute(u"//Item[@ID='F']", u"Background"), c.pszFront);
        EXPECT_EQ(document.Attribute(u"//Item[@ID='B']", u"Background"), c.pszBack);
        // Without a type the item is left alone.
        EXPECT_EQ(document.Attribute(u"//Item[@ID='U']", u"Background"), u"7");
    }
}

TEST_F(ApplyNvDataTest, BuiltInDocumentsHaveNoImprinterItemsAndStayWhole) {
    for (UINT uResource : {IDR_XML_SUPPORTED_SETTINGS, IDR_XML_SUPPORTED_SETTINGS_SRGB}) {
        SCOPED_TRACE(uResource);
        m_Device.SupportFeatures(0x00);
        Load(uResource);
        CDocument document = Result();
        // The Dynamic choice would go if the bit depth switch were off, the DogEar element with
        // the crop and deskew switch, and ImageEmphasis with its own. Finding all three shows that
        // a new settings object has these switches on.
        EXPECT_TRUE(document.Has(u"//BitDepthReductions/Enum/Value[.='Dynamic']"));
        EXPECT_TRUE(document.Has(u"//*[@Type='DogEar']"));
        EXPECT_TRUE(document.Has(u"//ImageEmphasis"));
    }
}

TEST_F(ApplyNvDataTest, TheSRGBDeviceFillsOpenLengthLimits) {
    // Without the capability the open limits stay 0.
    m_Device.SupportFeatures(0x00, 0x00, 0x00).MaxLength(5024);
    Load(IDR_XML_SUPPORTED_SETTINGS_SRGB);
    CDocument unchanged = Result();
    // The counts of this unfilled document are the yardstick for the two runs below. They are
    // taken from the document rather than written as numbers, so a limit added to the resource
    // does not break the test.
    const int iLimits = unchanged.Count(u"//*[@MaxLen]");
    const int iOpen = unchanged.Count(u"//*[@MaxLen='0']");
    const int iOpenLines = unchanged.Count(u"//MaxLinesLimit/List/Item[.='0']");
    // Without any open limit, the later checks for zero remaining ones would pass even if nothing
    // had been filled.
    ASSERT_GT(iOpen, 0);
    ASSERT_GT(iOpenLines, 0);
    EXPECT_TRUE(unchanged.Has(u"//*[@Type='DogEar' and @MaxLen='0']"));

    // The maximum of 5024 set above still applies; only the capability is new, so every difference
    // comes from it.
    m_Device.SupportFeatures(0x00, 0x00, SUPPORT_SRGB);
    Load(IDR_XML_SUPPORTED_SETTINGS_SRGB);
    CDocument filled = Result();
    // The total is unchanged because open limits are overwritten, not dropped: those that were 0
    // now read 5024.
    EXPECT_EQ(filled.Count(u"//*[@MaxLen]"), iLimits);
    EXPECT_EQ(filled.Count(u"//*[@MaxLen='0']"), 0);
    EXPECT_EQ(filled.Attribute(u"//*[@Type='DogEar']", u"MaxLen"), u"5024");
    EXPECT_EQ(filled.Count(u"//MaxLinesLimit/List/Item[.='0']"), 0);
    EXPECT_EQ(filled.Text(u"//MaxLinesLimit/List/Item[@Name='AutoCrop']"), u"5024");

    // With the capability but no known maximum, the two kinds of limit part ways. A MaxLen of 0 is
    // removed, so the total falls by exactly the open ones, while a MaxLinesLimit item of 0 keeps
    // its text and its count.
    m_Device.MaxLength(0);
    Load(IDR_XML_SUPPORTED_SETTINGS_SRGB);
    CDocument open = Result();
    EXPECT_EQ(open.Count(u"//*[@MaxLen]"), iLimits - iOpen);
    EXPECT_EQ(open.Count(u"//MaxLinesLimit/List/Item[.='0']"), iOpenLines);
}

// The setting anywhere in the document.
std::u16string AnyElement(std::u16string_view setting) {
    return u"//" + std::u16string(setting);
}

TEST_F(ApplyNvDataTest, SwitchedOffFunctionsLeaveTheDocument) {
    struct Case {
        HardwareSwitch eSwitch;
        std::vector<std::u16string> gone;
    };
    const Case cases[] = {
        {HWSwitchACD, {AnyElement(paths::kAutoColor)}},
        {HWSwitchBPD, {AnyElement(paths::kDiscardBlankPages)}},
        {HWSwitchCropDeskew,
         {AnyElement(paths::kAutoCrop), AnyElement(paths::kStraighten),
          u"//*[@Type='" + std::u16string(paths::kFoldedCorner) + u"']"}},
        {HWSwitchDespeckle, {AnyElement(paths::kDespeckle)}},
        {HWSwitchIE, {AnyElement(paths::kImageEmphasis)}},
        {HWSwitchRB, {AnyElement(paths::kBackgroundRemoval)}},
        {HWSwitchSB, {AnyElement(paths::kSmoothBackground)}},
        {HWSwitchRotate, {AnyElement(paths::kRotations), AnyElement(paths::kAlternateSides)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.eSwitch));
        // Turns every switch on again, because the round before left its own at 0. The rules test
        // only for zero, so any other value would do as well.
        std::fill(std::begin(m_Settings.m_abyHWSwitches), std::end(m_Settings.m_abyHWSwitches), BYTE{1});
        m_Settings.m_abyHWSwitches[c.eSwitch] = 0;
        Load(IDR_XML_SUPPORTED_SETTINGS_SRGB);
        CDocument document = Result();
        for (const std::u16string& strPath : c.gone) {
            // Narrowing unit by unit is enough for the message, as these paths are plain ASCII.
            EXPECT_FALSE(document.Has(strPath)) << std::string(strPath.begin(), strPath.end());
        }
        // The others stay.
        EXPECT_EQ(document.Has(u"//ImageEmphasis"), c.eSwitch != HWSwitchIE);
        // These two settings stand in for all the others: each must be present in every round
        // except the one that switches it off.
        EXPECT_EQ(document.Has(u"//AutoColor"), c.eSwitch != HWSwitchACD);
    }
}

TEST_F(ApplyNvDataTest, SwitchedOffReductionsAndDropoutsKeepOnlyTheirPlainValue) {
    m_Settings.m_abyHWSwitches[HWSwitchBDR] = 0;
    m_Settings.m_abyHWSwitches[HWSwitchColorDropout] = 0;
    for (UINT uResource : {IDR_XML_SUPPORTED_SETTINGS, IDR_XML_SUPPORTED_SETTINGS_SRGB}) {
        SCOPED_TRACE(uResource);
        Load(uResource);
        CDocument document = Result();
        const int iReductions = document.Count(u"//BitDepthReductions");
        ASSERT_GT(iReductions, 0);
        // As many values as settings are left in total, and the next check finds the same number
        // that are Threshold and carry both marks. Together they show that no other value survived
        // and none went unmarked.
        EXPECT_EQ(document.Count(u"//BitDepthReductions/Enum/Value"), iReductions);
        EXPECT_EQ(document.Count(u"//BitDepthReductions/Enum/Value[.='Threshold' and @IsCurrent='true' and "
                                 u"@IsDefault='true']"),
                  iReductions);
        const int iFilters = document.Count(u"//Filters");
        ASSERT_GT(iFilters, 0);
        EXPECT_EQ(document.Count(u"//Filters/Enum/Value"), iFilters);
        EXPECT_EQ(
            document.Count(u"//Filters/Enum/Value[.='None' and @IsCurrent='true' and @IsDefault='true']"),
            iFilters);
        // The current settings, derived after the merge, carry the threshold.
        CComBSTR bstrCurrent;
        // GetCurrent hands over a BSTR that the caller must free; Attach takes it over without
        // making a copy.
        bstrCurrent.Attach(m_Settings.GetCurrent());
        CDocument current{std::u16string(BstrView(bstrCurrent))};
        EXPECT_GT(current.Count(u"//BitDepthReductions/Enum/Value[.='Threshold']"), 0);
        EXPECT_EQ(current.Count(u"//BitDepthReductions/Enum/Value[.!='Threshold']"), 0);
    }
}

// ApplyNvData run again, as every scan job's preparation runs it on the document the open left;
// errors and warnings only, as the driver logs by default.
class ApplyNvDataAgainTest : public ApplyNvDataTest {
protected:
    // The base class clears the device values, so it has to run before the values set here.
    void SetUp() override {
        ApplyNvDataTest::SetUp();
        testing_support::SetFeatureLevels(m_Log.Log(), kEngineFeature, 3, 0);
        m_Device.SerialNumber(u"SN0042").FirmwareRevision(u"1.05").Times(15, 240, 0, 480, 240);
    }
    // Counts lines that contain the text, not exact matches. A message ending in a number also
    // matches longer numbers, so "= 24" would count a line with "= 240".
    int TimesLogged(const std::u16string& strMessage) {
        const std::vector<std::u16string> lines = m_Log.Log().Messages();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::u16string& strLine) {
            return strLine.find(strMessage) != std::u16string::npos;
        }));
    }
};

TEST_F(ApplyNvDataAgainTest, ARunAgainAppliesWhatChangedSinceTheLastOne) {
    struct Case {
        const char* pszName;
        std::function<void(CNvDataSettings&)> change;
    };
    // Every change goes in a direction that a run on an already merged document can follow. The
    // pruning rules never put a removed setting back and fill only limits that are still 0, so
    // switching a function on again, or replacing a maximum of 5024 by another, could not match a
    // fresh document.
    const Case kCases[] = {
        {"serial number", [this](CNvDataSettings&) { m_Device.SerialNumber(u"SN0043"); }},
        {"firmware revision", [this](CNvDataSettings&) { m_Device.FirmwareRevision(u"1.06"); }},
        {"counters", [this](CNvDataSettings&) { m_Device.Counters(7, 0, 0); }},
        {"power times", [this](CNvDataSettings&) { m_Device.Times(15, 120, 0, 480, 240); }},
        {"sRGB length limits",
         [this](CNvDataSettings&) { m_Device.SupportFeatures(0x00, 0x00, SUPPORT_SRGB).MaxLength(5024); }},
        {"hardware switch", [](CNvDataSettings& settings) { settings.m_abyHWSwitches[HWSwitchBPD] = 0; }},
        {"driver version", [](CNvDataSettings& settings) { settings.m_strDriverVersion = u"4, 1, 0, 7"; }},
        {"a value of the document",
         [](CNvDataSettings& settings) {
             // The store may be positioned anywhere after a merge, so the search starts from the
             // root.
             settings.m_Store.GoRoot();
             ASSERT_TRUE(settings.m_Store.SetTextAt(u"//HardwareSettings/SerialNumber", u"changed"));
         }},
        {"the document loaded again",
         [](CNvDataSettings& settings) {
             CComBSTR bstrSupported;
             bstrSupported.Attach(settings.GetSupported());
             CDocument document{std::u16string(BstrView(bstrSupported))};
             // The edited text replaces the whole document in the store. The merge must then write
             // the object's product name over "changed", although no device value or member
             // differs from the last run.
             ASSERT_TRUE(document.SetText(u"//HardwareSettings/ProductName", u"changed"));
             ASSERT_TRUE(settings.Load(document.Xml()));
         }},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.pszName);
        // The cases change values shared by the whole process. This object lives for one round, so
        // that the change of one case does not become the starting point of the next.
        ScopedDeviceValues restore;
        CNvDataSettings settings;
        settings.SetSupportedSettingsResource(IDR_XML_SUPPORTED_SETTINGS_SRGB);
        ASSERT_TRUE(settings.Reset());
        const std::u16string strLeft = settings.Document();
        // A run with nothing changed must leave the document exactly as it was, so whatever
        // differs later is due to the change. Comparing inside ASSERT_TRUE keeps two whole
        // documents out of a failure message.
        ASSERT_TRUE(settings.ApplyNvData());
        ASSERT_TRUE(settings.Document() == strLeft);

        // A run after the change leaves what a run from the built-in document with it leaves,
        // which the document before that run is not.
        testCase.change(settings);
        const std::u16string strChanged = settings.Document();
        ASSERT_TRUE(settings.ApplyNvData());
        CNvDataSettings fresh;
        fresh.SetSupportedSettingsResource(IDR_XML_SUPPORTED_SETTINGS_SRGB);
        // Device values are shared, so the fresh object sees those changes by itself, but members
        // belong to each object and must be copied. A new case that changes another member needs
        // its own line here, or the comparison below fails.
        fresh.m_abyHWSwitches[HWSwitchBPD] = settings.m_abyHWSwitches[HWSwitchBPD];
        fresh.m_strDriverVersion = settings.m_strDriverVersion;
        ASSERT_TRUE(fresh.Reset());
        // Makes sure the case tests something: before the second run the document still held, for
        // example, SN0042 where the fresh one has SN0043. If they were equal, a run that did
        // nothing would pass too.
        ASSERT_FALSE(strChanged == fresh.Document());
        EXPECT_TRUE(settings.Document() == fresh.Document());
    }
}

TEST_F(ApplyNvDataAgainTest, ARunThatLoggedAnErrorLogsItAgain) {
    // No OffTimeout: its write is refused and logged, and the merge goes on.
    ASSERT_TRUE(m_Settings.Load(u"<Scanner><HardwareSettings><SleepTimeout><Range><Value>15</Value></Range>"
                                u"</SleepTimeout></HardwareSettings></Scanner>"));
    EXPECT_TRUE(m_Settings.ApplyNvData());
    // The second run meets the same missing element. It must try the write again and report it
    // again, not pass over it because the first run had already returned true.
    EXPECT_TRUE(m_Settings.ApplyNvData());
    EXPECT_EQ(TimesLogged(u"ApplyNvData failed to set PowerOffTime = 240"), 2);
}

} // namespace
} // namespace settings_tests
