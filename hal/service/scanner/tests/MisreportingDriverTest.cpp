// The scanner object over a driver that answers what the simulated scanner cannot be made to at
// will: the driver's "in use" (0x8008) on a lock, and a Read that claims more bytes than the
// block had room for.
#include "ScannerFixture.h"

#include <filesystem>
#include <system_error>

#include "hal/service/tests/ClientRasterBlocks.h"
#include "interfaces/KRNHAL.h"
#include "testing/platform/TestFiles.h"
#include "testing/stack/ScanLLDModule.h"

namespace halsvc_scanner_tests {
namespace {

class MisreportingDriverTest : public ScannerTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ScannerTest::SetUp());
        const std::filesystem::path target =
            std::filesystem::path(test_files::Host(test_scanlld::CommonFilesFolder())) / "misreport.dll";
        std::error_code ec;
        ASSERT_TRUE(std::filesystem::copy_file(KRN_MISREPORT_MODULE, target,
                                               std::filesystem::copy_options::overwrite_existing, ec));
        driver = MakeScanner(u"misreport.dll");
        ASSERT_TRUE(driver->IsBound());
    }

    ScannerPtr driver;
};

TEST_F(MisreportingDriverTest, OnlyTheDriversInUseBecomes170) {
    // The fake's lock fails with its wait as the error code.
    struct Case {
        DWORD dwCode;
        HRESULT hrExpected;
    };
    for (const Case& c : {Case{0x8008, KRNHAL_E_BUSY}, Case{0x8000, E_FAIL}, Case{0x8007, E_FAIL}}) {
        SCOPED_TRACE(c.dwCode);
        LONG lStatus = -1;
        EXPECT_EQ(driver->raw_LockScanner(4242, &lStatus, c.dwCode), c.hrExpected);
        EXPECT_EQ(lStatus, 0);
        EXPECT_FALSE(driver->IsLocked());
    }
    LONG lStatus = -1;
    EXPECT_EQ(driver->raw_LockScanner(4242, &lStatus, 0), S_OK);
    EXPECT_TRUE(driver->IsLocked());
}

TEST_F(MisreportingDriverTest, AReadClaimingMoreBytesThanTheBlockHoldsIsRefused) {
    ASSERT_NO_FATAL_FAILURE(InstallRasterMemory());
    testing_raster::ClientRasterBuffers buffers;
    std::string error;
    ASSERT_TRUE(buffers.Make(262144, 4, 0x10000, &error)) << error;
    LONG lStatus = 0;
    ASSERT_EQ(driver->raw_LockScanner(4242, &lStatus, 0), S_OK);
    buffers.Reset();
    CComBSTR raster(buffers.RasterName().c_str());
    CComBSTR meta(buffers.MetaName().c_str());
    EXPECT_EQ(driver->raw_Read(raster, meta, 3), E_FAIL);
    EXPECT_TRUE(Logged("raw_Read the LLD reported more bytes than the RasterBlock had room for"));
    // Nothing of the claimed chunk was counted into the block.
    EXPECT_TRUE(buffers.Filled().empty());
    driver->raw_UnlockScanner(&lStatus);
}

} // namespace
} // namespace halsvc_scanner_tests
