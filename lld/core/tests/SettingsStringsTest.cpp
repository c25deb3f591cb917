// The settings documents of the scanner object and the power timers they carry to the device.
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "interfaces/ScanLLDResults.h"
#include "lld/settings/nvdata/DeviceValues.h"
#include "testing/platform/RegistrySeed.h"

namespace lld_core_tests {
namespace {

// Every test starts from an open scanner object and the settings document it reported, kept in
// strCurrent. A test edits a copy of that text, sends it back and looks at three places: the
// returned code, the commands in the transcript and the stored device values.
class SettingsStringsTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // North America: the power-off range starts at 0, so 0 (never) is a time of its own.
        testing_support::SeedDword(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Nls\\Geo",
                                   u"Nation", 244);
        Plug();
        lld = Open();
        BSTR current = nullptr;
        ASSERT_EQ(lld->GetScannerCurrentString(&current), LLD_SUCCESS);
        // The length comes from the BSTR itself, and the copy has to be taken before the string is
        // freed.
        strCurrent.assign(current, SysStringLen(current));
        SysFreeString(current);
        // Cleared last, so that the commands sent while plugging in and opening do not count in a
        // test.
        ClearTranscript();
    }
    // Returns the object's code unchanged, so that a test can expect a refusal or an adjustment as
    // well as success. The BSTR is freed whatever the result.
    LLDError Send(const std::u16string& text) {
        BSTR settings = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        const LLDError lResult = lld->SetScannerCurrentString(settings);
        SysFreeString(settings);
        return lResult;
    }
    // Both edits start from strCurrent as read in SetUp, not from the document sent last, so
    // successive calls do not build on each other.
    std::u16string Timers(const char16_t* sleep, const char16_t* off) {
        return WithSettingValue(WithSettingValue(strCurrent, u"SleepTimeout", sleep), u"OffTimeout", off);
    }

    std::unique_ptr<CScannerLLD> lld;
    std::u16string strCurrent;
};

TEST_F(SettingsStringsTest, TimersGoToTheDeviceWithTheOffTimeRaisedToTheSleepTime) {
    struct Case {
        const char16_t* sleep;
        const char16_t* off;
        std::pair<WORD, WORD> sent;
    };
    // An off time below the sleep time is raised to it, so 45 and 35 go out as 45 and 45. The 0 in
    // the second case is also below 30 but stays 0, because it means never and not a short time.
    const Case cases[] = {{u"30", u"40", {30, 40}}, {u"30", u"0", {30, 0}}, {u"45", u"35", {45, 45}}};
    for (const Case& c : cases) {
        ClearTranscript();
        EXPECT_EQ(Send(Timers(c.sleep, c.off)), LLD_SUCCESS);
        // The list has one pair, so a second write for the same document would fail the test too.
        const std::vector<std::pair<WORD, WORD>> expected = {c.sent};
        EXPECT_EQ(SleepTimeWrites(), expected);
        // Unlocked: the object took the semaphore for the write and gave it back.
        EXPECT_EQ(lld->GetState(), ScannerState::Open);
    }
}

TEST_F(SettingsStringsTest, OtherChangesSendNothingAndNeedNoLock) {
    auto holder = Open();
    Lock(*holder);
    ClearTranscript();
    // The unchanged document succeeds although the other object holds the scanner, since it gives
    // no reason to reach the device.
    EXPECT_EQ(Send(strCurrent), LLD_SUCCESS);
    EXPECT_TRUE(CommandNames().empty());
    // A timer change needs the device, which the other object holds: everything goes back.
    EXPECT_EQ(Send(Timers(u"20", u"40")), LLD_IN_USE);
    EXPECT_TRUE(SleepTimeWrites().empty());
    // The refused 20 must show up neither in the stored device values nor in the document read
    // back; both still say 15.
    const EngineDeviceValues values = GetDeviceValues();
    EXPECT_EQ(values.iPowerSavingTime, 15);
    BSTR current = nullptr;
    ASSERT_EQ(lld->GetScannerCurrentString(&current), LLD_SUCCESS);
    EXPECT_EQ(SettingValue(current, u"SleepTimeout"), u"15");
    SysFreeString(current);
}

TEST_F(SettingsStringsTest, AnAdjustedDocumentStillSendsItsTimersAndSaysSo) {
    // 90 is above the sleep time's maximum of 60: the value is replaced and the change taken.
    EXPECT_EQ(Send(Timers(u"90", u"240")), LLD_VALUE_ADJUSTED);
    // The expected pair is read back instead of written out, so the test does not fix which value
    // replaces 90. It asks that the stored times, the times sent and the simulated scanner's own
    // sleep time agree.
    const EngineDeviceValues values = GetDeviceValues();
    const std::vector<std::pair<WORD, WORD>> expected = {
        {static_cast<WORD>(values.iPowerSavingTime), static_cast<WORD>(values.iPowerOffTime)}};
    EXPECT_EQ(SleepTimeWrites(), expected);
    EXPECT_EQ(scanner->GetCounters().SleepTime(), values.iPowerSavingTime);
}

TEST_F(SettingsStringsTest, AFailedWriteRestoresBothTimes) {
    const EngineDeviceValues before = GetDeviceValues();
    // The values are read before this fault is set. The matching command then ends with a sense
    // record, so the write fails in the scanner and not in the check of the document.
    scanner->GetFaults().SenseOn(sim::CommandMatch{0xE1, 0x9F}, sim::Sense{0x05, 0x24, 0x00});
    EXPECT_NE(Send(Timers(u"20", u"120")), LLD_SUCCESS);
    const EngineDeviceValues after = GetDeviceValues();
    EXPECT_EQ(after.iPowerSavingTime, before.iPowerSavingTime);
    EXPECT_EQ(after.iPowerOffTime, before.iPowerOffTime);
    EXPECT_EQ(scanner->GetCounters().SleepTime(), before.iPowerSavingTime);
    EXPECT_EQ(lld->GetState(), ScannerState::Open);
}

TEST_F(SettingsStringsTest, DocumentsInEveryOpenStateAndResetOnlyOpen) {
    BSTR text = nullptr;
    EXPECT_EQ(lld->GetScannerSupportedString(&text), LLD_SUCCESS);
    SysFreeString(text);
    EXPECT_EQ(lld->ResetCurrentSettings(&text), LLD_SUCCESS);
    // Nothing was changed since SetUp, so the reset has to give back the very text read there.
    EXPECT_EQ(std::u16string(text, SysStringLen(text)), strCurrent);
    SysFreeString(text);
    ASSERT_EQ(lld->CloseScanner(), LLD_SUCCESS);
    // The variable still holds the pointer freed above, so the null check below shows that the
    // refused call overwrites its out parameter.
    EXPECT_EQ(lld->ResetCurrentSettings(&text), LLD_WRONG_SEQUENCE);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(Send(strCurrent), LLD_WRONG_SEQUENCE);
    BSTR info = nullptr;
    EXPECT_EQ(lld->GetScannerInfoString(&info), LLD_WRONG_SEQUENCE);
}

TEST_F(SettingsStringsTest, InformationOfAScannerHeldElsewhereComesFromTheCopies) {
    auto holder = Open();
    Lock(*holder);
    // Taking the lock may itself send commands, so the transcript is cleared after it and not
    // before.
    ClearTranscript();
    BSTR info = nullptr;
    ASSERT_EQ(lld->GetScannerInfoString(&info), LLD_SUCCESS);
    EXPECT_TRUE(CommandNames().empty());
    EXPECT_EQ(ElementText(info, u"PowerSaveTimeout"), u"15");
    EXPECT_FALSE(ElementText(info, u"PowerOffTimeout").empty());
    SysFreeString(info);
}

TEST_F(SettingsStringsTest, CancelWithNothingToDoSendsNothing) {
    Lock(*lld);
    ClearTranscript();
    EXPECT_EQ(lld->CancelOperation(), LLD_SUCCESS);
    EXPECT_TRUE(CommandNames().empty());
}

} // namespace
} // namespace lld_core_tests
