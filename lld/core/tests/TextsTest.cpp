// The texts the module composes and parses: Result, DeviceList, NamespaceList, KRNScanner, the
// pass-through command, and the names of the power event and the exclusive-use semaphore.
#include <gtest/gtest.h>

#include "lld/core/module/ModuleCodes.h"
#include "lld/core/module/ResultText.h"
#include "lld/core/scanner/BaseLLD.h"
#include "lld/core/scanner/PassThroughCommand.h"
#include "lld/core/scanner/ScannerInfoText.h"
#include "lld/core/scanner/ScannerPower.h"
#include "sim/program/ScannerPowerEvent.h"

namespace {

// The object argument is null throughout, so only the texts available without a scanner object can
// answer. That is why 4 is unknown here, although FindErrorMessage has a text for it.
TEST(ResultTextTest, DescribesByTheModuleTableThenTheScannerObject) {
    struct Case {
        LLDError code;
        const char16_t* description;
    };
    const Case cases[] = {
        {0x8005, u"An LLD function has received an invalid parameter."},
        {0x800A, u"The requested function is not implemented in the LLD."},
        {2, u"An item is jammed in the scanner."},
        {75, u"The ADF cable is not securely plugged into the base of the scanner."},
        {0x8002, u"The LLD has stopped responding or an unexpected error has occurred."},
        {0, u"Unknown Error Code"},
        {4, u"Unknown Error Code"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DescribeError(nullptr, c.code), c.description) << c.code;
    }
    // The code is written in decimal, so 0x8005 appears as 32773, and a negative code keeps its
    // sign.
    EXPECT_EQ(ComposeResult(0x8005, DescribeError(nullptr, 0x8005)),
              u"<Result><ErrorCode>32773</ErrorCode><Description>An LLD function has received an invalid "
              u"parameter.</Description></Result>");
    EXPECT_EQ(ComposeResult(-1, u"a < b"),
              u"<Result><ErrorCode>-1</ErrorCode><Description>a < b</Description></Result>");
}

TEST(ModuleTextsTest, DeviceListAndNamespaceListCharacterForCharacter) {
    // An empty list still has its opening line with the line break and its closing tag.
    EXPECT_EQ(ComposeDeviceList({}), u"<DeviceList ScannerModel=\"QL8872\">\r\n</DeviceList>");
    // The ID is the position in the list, counted from 0. The path stands in a CDATA section,
    // where the ampersands usual in device paths need no escaping.
    EXPECT_EQ(
        ComposeDeviceList({u"\\\\?\\a", u"\\\\?\\b"}),
        u"<DeviceList ScannerModel=\"QL8872\">\r\n\t<DeviceID ID=\"0\"><![CDATA[\\\\?\\a]]></DeviceID>\r\n"
        u"\t<DeviceID ID=\"1\"><![CDATA[\\\\?\\b]]></DeviceID>\r\n</DeviceList>");
    // The runs of spaces between the elements belong to the expected text, so a tidier layout
    // would fail here.
    const std::u16string base = u"http://www.morvaleen.com/xmlschemas/1.0/";
    EXPECT_EQ(ComposeNamespaceList(), u"<NamespaceList>         <Namespace>" + base +
                                          u"Scanner</Namespace>         <Namespace>" + base +
                                          u"KRNTypes</Namespace>         <Namespace>" + base +
                                          u"Transform</Namespace>         <Namespace>" + base +
                                          u"Document</Namespace>       </NamespaceList>");
}

TEST(ModuleTextsTest, SchemaOfAKnownNamespaceIsMissingAndAnyOtherTextRefused) {
    BSTR out = nullptr;
    BSTR scanner = SysAllocString(u"http://www.morvaleen.com/xmlschemas/1.0/Scanner");
    // Differs from the known name only in the small s at the end, which shows that the comparison
    // heeds letter case.
    BSTR other = SysAllocString(u"http://www.morvaleen.com/xmlschemas/1.0/scanner");
    // The two codes keep the cases apart: 0x8002 for a name that is known but has no schema to
    // give, 0x8005 for a text that is no known name. The out pointer stays null after both.
    EXPECT_EQ(GetSchema(scanner, &out), 0x8002);
    EXPECT_EQ(GetSchema(other, &out), 0x8005);
    EXPECT_EQ(out, nullptr);
    SysFreeString(scanner);
    SysFreeString(other);
}

// The first document is compared whole, so the order of the elements, the tabs and the line ends
// are all fixed by it. The second one is only searched for the places where optional elements are
// added.
TEST(ScannerInfoTextTest, OneElementALineAndTheOptionalOnesOnlyWhenTheyApply) {
    ScannerInfoFacts facts;
    facts.strProductName = u"Tavro Quillmar 8872";
    facts.strVendorName = u"Tavro Incorporated";
    // The ids are written as four capital hex digits, so the leading zero of 01B3 must survive.
    facts.dwProductId = 0x01B3;
    facts.dwVendorId = 0xF2C4;
    facts.strModel = u"QL8872";
    facts.strSerialNumber = u"SN1";
    facts.strFirmwareVersion = u"1.05";
    facts.strDriverVersion = u"1, 0, 0, 1";
    facts.strDataSourceVersion = u"X, X, X, X";
    facts.wPowerSaveTimeout = 15;
    // The five counters have different values, so that two swapped fields would show. In the text
    // the warning with value 4 comes before the one with value 3, unlike the order in which they
    // are set here.
    facts.dwClearRollerScanCount = 1;
    facts.dwRollerScanCount = 2;
    facts.dwClearRollerScanWarning = 3;
    facts.dwRollerScanWarning = 4;
    facts.dwADFCount = 5;
    // 0x82 has two bits set, and accordingly two of the four background and imprinter elements
    // below come out as 1 and two as 0.
    facts.supportInfo.bySupportedFeatures = 0x82;
    facts.supportInfo.wTotalMemorySize = 512;
    const std::u16string expected = u"<KRNScanner>\r\n"
                                    u"\t<ProductName><![CDATA[Tavro Quillmar 8872]]></ProductName>\r\n"
                                    u"\t<VendorName><![CDATA[Tavro Incorporated]]></VendorName>\r\n"
                                    u"\t<ModelID><![CDATA[01B3]]></ModelID>\r\n"
                                    u"\t<VendorID><![CDATA[F2C4]]></VendorID>\r\n"
                                    u"\t<ScannerModel><![CDATA[QL8872]]></ScannerModel>\r\n"
                                    u"\t<SerialNumber><![CDATA[SN1]]></SerialNumber>\r\n"
                                    u"\t<FirmwareVersion><![CDATA[1.05]]></FirmwareVersion>\r\n"
                                    u"\t<DriverVersion><![CDATA[1, 0, 0, 1]]></DriverVersion>\r\n"
                                    u"\t<TWAINDSVersion><![CDATA[X, X, X, X]]></TWAINDSVersion>\r\n"
                                    u"\t<PowerSaveTimeout>15</PowerSaveTimeout>\r\n"
                                    u"\t<ClearRollerScanCount>1</ClearRollerScanCount>\r\n"
                                    u"\t<RollerScanCount>2</RollerScanCount>\r\n"
                                    u"\t<RollerScanWarning>4</RollerScanWarning>\r\n"
                                    u"\t<ClearRollerScanWarning>3</ClearRollerScanWarning>\r\n"
                                    u"\t<ADFCount>5</ADFCount>\r\n"
                                    u"\t<FrontBackground>1</FrontBackground>\r\n"
                                    u"\t<BackBackground>0</BackBackground>\r\n"
                                    u"\t<ScannerMemory>512</ScannerMemory>\r\n"
                                    u"\t<FrontPreImprinter>1</FrontPreImprinter>\r\n"
                                    u"\t<BackPostImprinter>0</BackPostImprinter>\r\n"
                                    u"\t<CanUpdateFirmware>0</CanUpdateFirmware>\r\n"
                                    u"</KRNScanner>\r\n";
    EXPECT_EQ(ComposeScannerInfo(facts), expected);

    // The power-off time was left at its default above and gave no element. With 240 it has to
    // appear directly after the power-save time.
    facts.wPowerOffTimeout = 240;
    facts.bCanUpdateFirmware = true;
    // The default firmware version had no element in the first document; now it must follow
    // CanUpdateFirmware and be the last one before the closing tag.
    facts.strDefaultFirmwareVersion = u"1.07";
    const std::u16string full = ComposeScannerInfo(facts);
    EXPECT_NE(
        full.find(
            u"\t<PowerSaveTimeout>15</PowerSaveTimeout>\r\n\t<PowerOffTimeout>240</PowerOffTimeout>\r\n"),
        std::u16string::npos);
    EXPECT_NE(full.find(u"\t<CanUpdateFirmware>1</CanUpdateFirmware>\r\n\t<DefaultFirmwareVersion>1.07"
                        u"</DefaultFirmwareVersion>\r\n</KRNScanner>\r\n"),
              std::u16string::npos);
}

TEST(PassThroughCommandTest, ParsesTheHeadAndTheBytesWithinTheirRoom) {
    // The head is three fields of ten characters, each with a space, 33 in all; every command byte
    // then takes five. Six bytes make 33 + 30 = 63 characters, the exact length of this text.
    const std::u16string tur = u"0x00000000 0x00000006 0x00000000 0x00 0x00 0x00 0x00 0x00 0x00 ";
    std::optional<PassThroughCommand> command = ParsePassThroughCommand(tur);
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->dwDirection, 0u);
    EXPECT_EQ(command->cdb, std::vector<BYTE>(6, 0));

    // The second field, 0x0A, is the number of command bytes and the third, 0x10, the length of
    // the data. The last byte has a digit too many, to show where reading stops.
    command = ParsePassThroughCommand(
        u"0x00000001 0x0000000A 0x00000010 0xE0 0x00 0x81 0x00 0x00 0x00 0x00 0x00 0x10 0x1FF ");
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->dwDirection, 1u);
    EXPECT_EQ(command->dwDataLength, 0x10u);
    EXPECT_EQ(command->cdb[0], 0xE0);
    EXPECT_EQ(command->cdb[9], 0x1F); // two digits are read

    // The first text lacks only its final space, so it has 62 characters where 63 are needed. The
    // counts 0 and 13 lie just outside the 1 to 12 bytes a command may have. For 0x33333334, five
    // times the length wraps to 4 in 32 bits, and 33 + 4 = 37 would seem to fit the 38 characters
    // given.
    const std::u16string refused[] = {
        tur.substr(0, tur.size() - 1),
        u"0x00000000 0x00000000 0x00000000 ",
        u"0x00000000 0x0000000D 0x00000000 " + std::u16string(13 * 5, u' '),
        // A length that 33 + 5 x length would wrap in 32 bits.
        u"0x00000000 0x33333334 0x00000000 0x00 ",
        u"0x00000000 0xFFFFFFFF 0x00000000 0x00 ",
        u"0x00000000 0x00000001 0x00000000 0xZZ ",
        u"00000000 0x00000001 0x00000000 0x00 ",
        u"0x00000000 0x00000001",
        u"",
    };
    for (const std::u16string& text : refused) {
        // The texts are plain ASCII, so narrowing them character by character for the failure
        // message loses nothing.
        EXPECT_FALSE(ParsePassThroughCommand(text).has_value()) << std::string(text.begin(), text.end());
    }
}

TEST(DeviceNamesTest, PowerEventAndSemaphoreNamesFromTheDevicePath) {
    std::u16string name;
    // The event name takes the ids and the instance part of the path in capitals, turns each
    // ampersand into an underscore and adds _ON; the interface class in braces is dropped. So
    // 5&1a2b&0&1 becomes 5_1A2B_0_1.
    ASSERT_TRUE(MakeScannerPowerEventName(
        u"\\\\?\\usb#vid_f2c4&pid_01b3#5&1a2b&0&1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}", name));
    EXPECT_EQ(name, u"Global\\KRN_VID_F2C4_PID_01B3#5_1A2B_0_1_ON");
    // The HAL service's side names the same event, whatever the letter case of the path.
    EXPECT_EQ(scannersim::ScannerPowerEventName(
                  u"\\\\?\\USB#VID_F2C4&PID_01B3#5&1A2B&0&1#{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}"),
              name);
    // A path without the vendor id is refused, and so is one that ends before the interface class.
    EXPECT_FALSE(MakeScannerPowerEventName(
        u"\\\\?\\usb#pid_01b3#5&1a2b&0&1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}", name));
    EXPECT_FALSE(MakeScannerPowerEventName(u"\\\\?\\usb#vid_f2c4&pid_01b3#5&1a2b&0&1", name));

    std::u16string instance;
    // The semaphore name is the given prefix followed by the instance part as it stands, with its
    // ampersands and letter case kept. The instance is also returned by itself.
    ASSERT_TRUE(CKRNBaseLLD::MakeSemaphoreName(
        u"Global\\QL8872LLD_",
        u"\\\\?\\usb#vid_f2c4&pid_01b3#5&1a2b3c4&0&1#{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}", name,
        instance));
    EXPECT_EQ(name, u"Global\\QL8872LLD_5&1a2b3c4&0&1");
    EXPECT_EQ(instance, u"5&1a2b3c4&0&1");
    ASSERT_TRUE(CKRNBaseLLD::MakeSemaphoreName(u"P_", u"usb#vid_f2c4&pid_01b3#tail", name, instance));
    EXPECT_EQ(name, u"P_tail");
    EXPECT_FALSE(
        CKRNBaseLLD::MakeSemaphoreName(u"P_", u"\\\\?\\USB#VID_F2C4&PID_01B3#X#{...}", name, instance));
}

TEST(ScannerPowerTest, OnOnlyWhileTheEventIsThereAndSet) {
    const std::u16string path =
        u"\\\\?\\usb#vid_f2c4&pid_01b3#7&power&0&1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
    // No event exists for this path yet, and a missing event counts as power off.
    EXPECT_FALSE(IsScannerPowerOn(path));
    {
        scannersim::ScannerPowerEvent power(path);
        ASSERT_TRUE(power.IsValid());
        // Creating the event does not set it, so the scanner still counts as off.
        EXPECT_FALSE(IsScannerPowerOn(path));
        ASSERT_TRUE(power.Set());
        EXPECT_TRUE(IsScannerPowerOn(path));
        EXPECT_TRUE(IsScannerPowerOn(
            u"\\\\?\\USB#VID_F2C4&PID_01B3#7&POWER&0&1#{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}"));
        ASSERT_TRUE(power.Reset());
        EXPECT_FALSE(IsScannerPowerOn(path));
        // Set again before the scope ends, so that the last check finds the power off because the
        // event is gone and not because it was reset.
        ASSERT_TRUE(power.Set());
    }
    EXPECT_FALSE(IsScannerPowerOn(path));
}

} // namespace
