// The firmware update through Control: a caller's image sent to the simulator program, whose
// device runs the new version once the download ended, and the refusals a caller sees. The module
// as built here carries no firmware image, so it offers no default firmware.
#include <gtest/gtest.h>

#include <vector>

#include "ModuleSession.h"
#include "interfaces/ScanLLDControlCodes.h"

namespace scanlld_module_tests {
namespace {

constexpr SIZE_T kImageSize = 1769472;
const std::u16string kWholeImage = u"<Firmware><Master Size=\"1769472\" Offset=\"0\"/></Firmware>";

class FirmwareModuleTest : public ModuleTest {
protected:
    LONG WriteFirmware(void* handle, const std::u16string& strXml, std::vector<BYTE>& image) {
        return Call(handle, LLD_CC_WRITE_FIRMWARE, &strXml, false, image.data(), image.size()).lCode;
    }
    std::u16string FirmwareVersionAfterReopen(void*& handle) {
        EXPECT_EQ(Close(handle), 0);
        handle = Open(devicePath);
        return Text(handle, LLD_CC_GET_FIRMWARE_VERSION);
    }
};

TEST_F(FirmwareModuleTest, AWrittenImageReachesTheScannerWhichRunsTheNewVersion) {
    ASSERT_FALSE(Serve({"--revision", "1.02", "--firmware-after", "2.00"}).empty());
    void* handle = Open(devicePath);
    ASSERT_NE(handle, nullptr);
    std::vector<BYTE> image(kImageSize, 0x5A);
    EXPECT_EQ(WriteFirmware(handle, kWholeImage, image), 0x8007);
    ASSERT_EQ(Lock(handle), 0);
    EXPECT_EQ(WriteFirmware(handle, kWholeImage, image), 0);
    EXPECT_EQ(Call(handle, LLD_CC_UNLOCK_SCANNER).lCode, 0);
    EXPECT_EQ(FirmwareVersionAfterReopen(handle), u"2.00");
    EXPECT_EQ(Close(handle), 0);
}

TEST_F(FirmwareModuleTest, ARefusedChunkAndAnImageThatDoesNotFitAreRefused) {
    ASSERT_FALSE(Serve({"--revision", "1.02", "--firmware-after", "2.00", "--refuse-chunk", "2"}).empty());
    void* handle = Open(devicePath);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(Lock(handle), 0);
    std::vector<BYTE> image(kImageSize, 0x5A);
    const std::u16string pastTheEnd = u"<Firmware><Master Size=\"1769472\" Offset=\"8192\"/></Firmware>";
    EXPECT_EQ(WriteFirmware(handle, pastTheEnd, image), 0x8006);
    const std::u16string wrongSize = u"<Firmware><Master Size=\"1000\" Offset=\"0\"/></Firmware>";
    EXPECT_EQ(WriteFirmware(handle, wrongSize, image), 15);
    // The third chunk is refused (internal command error): no end command, the old firmware runs.
    const Outcome refused =
        Call(handle, LLD_CC_WRITE_FIRMWARE, &kWholeImage, false, image.data(), image.size());
    EXPECT_NE(refused.lCode, 0);
    EXPECT_EQ(refused.iReturn, 0);
    EXPECT_EQ(Call(handle, LLD_CC_UNLOCK_SCANNER).lCode, 0);
    EXPECT_EQ(FirmwareVersionAfterReopen(handle), u"1.02");
    EXPECT_EQ(Close(handle), 0);
}

TEST_F(FirmwareModuleTest, WithoutABuiltInImageThereIsNoDefaultFirmware) {
    if (KRN_SCANLLD_CARRIES_FIRMWARE) {
        GTEST_SKIP() << "this build of scanlld.dll carries firmware images";
    }
    ASSERT_FALSE(Serve({"--revision", "1.01"}).empty());
    void* handle = Open(devicePath);
    ASSERT_NE(handle, nullptr);
    const std::u16string info = Text(handle, LLD_CC_GET_SCANNER_INFO_STRING);
    EXPECT_EQ(ElementText(info, u"CanUpdateFirmware"), u"0");
    EXPECT_EQ(ElementText(info, u"DefaultFirmwareVersion"), u"");
    EXPECT_EQ(Call(handle, LLD_CC_WRITE_DEFAULT_FIRMWARE).lCode, 0x800A);
    EXPECT_EQ(Close(handle), 0);
}

} // namespace
} // namespace scanlld_module_tests
