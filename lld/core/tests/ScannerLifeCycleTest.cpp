// The scanner object's life cycle: open under the exclusive-use semaphore, the configuration read
// at open, lock, status, unlock and close, and what a second object of the process meets.
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "interfaces/ScanLLDResults.h"
#include "lld/core/process/ModuleResources.h"
#include "lld/settings/nvdata/DeviceValues.h"

namespace lld_core_tests {
namespace {

using ScannerLifeCycleTest = CoreTest;

TEST_F(ScannerLifeCycleTest, OpenReadsTheScannersConfiguration) {
    Plug();
    scanner->GetIdentity().SetSerialNumber("SN-CORE-1");
    scanner->GetIdentity().SetFirmwareRevision("1.07");
    scanner->GetIdentity().SetFirmwareVersion("1.08");
    scanner->GetCounters().SetTotal(321);
    scanner->GetCounters().SetCounts(11, 22);
    scanner->GetCounters().SetThresholds(33, 44);
    auto lld = Open();
    EXPECT_EQ(lld->GetState(), ScannerState::Open);
    const EngineDeviceValues values = GetDeviceValues();
    EXPECT_EQ(values.strSerialNumber, u"SN-CORE-1");
    // The version record's firmware version wins over the INQUIRY revision.
    EXPECT_EQ(values.strFirmwareRevision, u"1.08");
    EXPECT_EQ(values.dwTotalCount, 321u);
    EXPECT_EQ(values.dwRollerCleaningCount, 11u);
    EXPECT_EQ(values.dwRollerReplacementCount, 22u);
    EXPECT_EQ(values.dwRollerCleaningWarning, 33u);
    EXPECT_EQ(values.dwRollerReplacementWarning, 44u);
    EXPECT_TRUE(values.bSettingsInitialised);
    // The group A scanner has sRGB: the second document, and its maximum length.
    EXPECT_EQ(module_resources::GetSupportedSettingsId(), 111u);
    EXPECT_EQ(values.wMaxLength, 0x2EE0);
    BSTR info = nullptr;
    ASSERT_EQ(lld->GetScannerInfoString(&info), LLD_SUCCESS);
    EXPECT_EQ(ElementText(info, u"SerialNumber"), u"SN-CORE-1");
    EXPECT_EQ(ElementText(info, u"ADFCount"), u"321");
    SysFreeString(info);
}

TEST_F(ScannerLifeCycleTest, StatesAndTheirWrongSequences) {
    Plug();
    auto lld = Open();
    EXPECT_EQ(lld->OpenScanner(), LLD_WRONG_SEQUENCE);
    EXPECT_EQ(lld->GetState(), ScannerState::Open);
    EXPECT_EQ(lld->UnlockScanner(), LLD_WRONG_SEQUENCE);
    ClearTranscript();
    EXPECT_EQ(lld->GetStatus(), 1u);
    EXPECT_TRUE(CommandNames().empty());

    DWORD dwTimeout = 0;
    EXPECT_EQ(lld->LockScanner(&dwTimeout, 2), LLD_INVALID_PARAMETER);
    Lock(*lld);
    EXPECT_EQ(lld->GetState(), ScannerState::Locked);
    Lock(*lld, LLD_WRONG_SEQUENCE);
    EXPECT_EQ(lld->GetStatus(), 2u);
    EXPECT_EQ(lld->UnlockScanner(), LLD_SUCCESS);
    EXPECT_EQ(lld->GetState(), ScannerState::Open);
    EXPECT_EQ(lld->CloseScanner(), LLD_SUCCESS);
    EXPECT_EQ(lld->GetState(), ScannerState::Closed);
    EXPECT_EQ(lld->CloseScanner(), LLD_WRONG_SEQUENCE);
}

TEST_F(ScannerLifeCycleTest, TheSemaphoreKeepsTwoObjectsApartAndALaterOpenDoesNotWait) {
    Plug();
    auto first = Open();
    Lock(*first);
    // Settings initialised in the process: the open goes on without the semaphore, unflushed,
    // from the process-wide copies, and sends no command.
    ClearTranscript();
    auto second = Open();
    EXPECT_EQ(second->GetState(), ScannerState::Open);
    EXPECT_TRUE(CommandNames().empty());
    Lock(*second, LLD_IN_USE);
    ASSERT_EQ(first->UnlockScanner(), LLD_SUCCESS);
    Lock(*second);
    Lock(*first, LLD_IN_USE, 5000);
    // The failed waits made the semaphore again; the serial number stays the device's, not the
    // device path's instance part.
    for (CScannerLLD* pObject : {first.get(), second.get()}) {
        BSTR info = nullptr;
        ASSERT_EQ(pObject->GetScannerInfoString(&info), LLD_SUCCESS);
        EXPECT_EQ(ElementText(info, u"SerialNumber"), GetDeviceValues().strSerialNumber);
        SysFreeString(info);
    }
}

TEST_F(ScannerLifeCycleTest, AFirstOpenWaitsForTheSemaphoreAndGivesUp) {
    Plug();
    std::u16string name;
    std::u16string instance;
    ASSERT_TRUE(CKRNBaseLLD::MakeSemaphoreName(u"Global\\QL8872LLD_", path, name, instance));
    HANDLE holder = CreateSemaphoreW(nullptr, 0, 1, name.c_str());
    ASSERT_NE(holder, nullptr);
    auto lld = Open(LLD_IN_USE);
    EXPECT_EQ(lld->GetState(), ScannerState::Closed);
    ASSERT_TRUE(ReleaseSemaphore(holder, 1, nullptr));
    EXPECT_EQ(lld->OpenScanner(), LLD_SUCCESS);
    CloseHandle(holder);
}

TEST_F(ScannerLifeCycleTest, StatusOfALockedScannerFollowsThePowerEvent) {
    Plug();
    auto lld = Open();
    Lock(*lld);
    scanner->Disconnect();
    EXPECT_EQ(lld->GetStatus(), 1u);
    power->Reset();
    EXPECT_EQ(lld->GetStatus(), 0u);
    EXPECT_EQ(lld->GetState(), ScannerState::Locked);
}

TEST_F(ScannerLifeCycleTest, OpenNeedsTheDevice) {
    Plug();
    scanner->SetOpenError(ERROR_FILE_NOT_FOUND);
    auto lld = Open(LLD_CANNOT_CONNECT);
    EXPECT_EQ(lld->GetState(), ScannerState::Closed);
}

} // namespace
} // namespace lld_core_tests
