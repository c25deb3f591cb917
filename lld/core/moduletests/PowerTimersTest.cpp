// The power timers as they reach the device: the limits by model, firmware revision and region at
// open, and a client's settings that change them.
#include <gtest/gtest.h>

#include "ModuleSession.h"
#include "interfaces/ScanLLDControlCodes.h"
#include "platform/text/unicode.h"
#include "testing/platform/RegistrySeed.h"

namespace scanlld_module_tests {
namespace {

// Checks the power-off and sleep times by three routes: the documents the module hands out, the
// device values read under a lock, and the simulator's own timers. The region comes from the
// registry value seeded under this key, and it must be there before the scanner is opened, because
// the open applies the limits. The later tests change the current document and look at what
// reached the device, in the last one with two handles on the same scanner.
constexpr char16_t kGeoKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Nls\\Geo";

class PowerTimersTest : public ModuleTest {
protected:
    // The power-off time the device holds, read live by a locked scanner.
    std::u16string DeviceOffTime(void* handle) {
        // The lock makes the answer come from the device instead of the stored configuration. It
        // is released again below, so the helper can be used on two handles in turn and the caller
        // can go on unlocked.
        EXPECT_EQ(Lock(handle), 0);
        const std::u16string off =
            ElementText(Text(handle, LLD_CC_GET_SCANNER_INFO_STRING), u"PowerOffTimeout");
        EXPECT_EQ(Call(handle, LLD_CC_UNLOCK_SCANNER).lCode, 0);
        return off;
    }
};

TEST_F(PowerTimersTest, LimitsAtOpenByModelRevisionAndRegion) {
    // The first four members are what the simulator and the registry start with, the rest what the
    // supported document must then say. The second and third rows differ only in region: a device
    // value of 10 stays with a minimum of 0, but becomes the default 240 where the minimum is 30.
    struct Case {
        const char* model;
        const char* revision;
        DWORD dwGeo;
        const char* deviceOff;
        const char16_t* off;
        const char16_t* minimum;
        const char16_t* maximum;
        const char16_t* defaultOff;
    };
    const Case cases[] = {
        {"QL8872", "1.02", 94, "0", u"0", u"0", u"60", u"45"},
        {"QL8872", "2.00", 39, "10", u"10", u"0", u"4320", u"0"},
        {"QL8872", "2.00", 94, "10", u"240", u"30", u"4320", u"240"},
        {"QL7725", "1.01", 244, "20", u"20", u"0", u"60", u"0"},
        {"QL6619", "1.12", 94, "5", u"240", u"30", u"4320", u"240"},
        // No power-off timer by these rules: the device value stays, the range is the last one.
        {"QL6610", "1.05", 94, "10", u"10", u"30", u"4320", u"240"},
    };
    for (const Case& c : cases) {
        // Seeded before the open of the same round, since the region decides the limits there.
        testing_support::SeedDword(HKEY_LOCAL_MACHINE, kGeoKey, u"Nation", c.dwGeo);
        const std::u16string path =
            Serve({"--model", c.model, "--revision", c.revision, "--off", c.deviceOff});
        ASSERT_FALSE(path.empty());
        void* handle = Open(path);
        const std::u16string supported = Text(handle, LLD_CC_GET_SCANNER_SUPPORTED_STRING);
        EXPECT_EQ(SettingValue(supported, u"OffTimeout"), c.off)
            << c.model << " " << c.revision << " " << c.dwGeo;
        EXPECT_EQ(SettingAttribute(supported, u"OffTimeout", u"Minimum"), c.minimum)
            << c.model << " " << c.revision;
        EXPECT_EQ(SettingAttribute(supported, u"OffTimeout", u"Maximum"), c.maximum)
            << c.model << " " << c.revision;
        EXPECT_EQ(SettingAttribute(supported, u"OffTimeout", u"Default"), c.defaultOff)
            << c.model << " " << c.revision;
        // The corrected time must be in the device too, not just in the document: in the third row
        // the simulator starts with 10 and has to read 240 after the open.
        EXPECT_EQ(DeviceOffTime(handle), c.off) << c.model << " " << c.revision << " " << c.dwGeo;
        EXPECT_EQ(Close(handle), 0);
        // Ends this round's simulator before the next round serves another model.
        Unplug();
    }
}

TEST_F(PowerTimersTest, TheSwitchWritesZeroWhateverTheModel) {
    // With this value set, the open replaces the device's 120 by 0.
    testing_support::SeedDword(HKEY_LOCAL_MACHINE, u"software\\morvaleen", u"DisablePowerOff", 1);
    const std::u16string path = Serve({"--model", "QL5560", "--off", "120"});
    void* handle = Open(path);
    EXPECT_EQ(DeviceOffTime(handle), u"0");
    EXPECT_EQ(Close(handle), 0);
}

TEST_F(PowerTimersTest, AChangedDocumentSetsTheDevicesTimers) {
    testing_support::SeedDword(HKEY_LOCAL_MACHINE, kGeoKey, u"Nation", 244);
    const std::u16string path = Serve({"--revision", "2.00", "--sleep", "15", "--off", "240"});
    void* handle = Open(path);
    const std::u16string current = Text(handle, LLD_CC_GET_SCANNER_CURRENT_STRING);
    // Both times are changed in one document, sleep from 15 to 30 and off from 240 to 10.
    const std::u16string changed =
        WithSettingValue(WithSettingValue(current, u"SleepTimeout", u"30"), u"OffTimeout", u"10");
    EXPECT_EQ(Call(handle, LLD_CC_SET_SCANNER_CURRENT_STRING, &changed).lCode, 0);
    // Locked so that the info text below carries the device's values.
    EXPECT_EQ(Lock(handle), 0);
    const std::u16string info = Text(handle, LLD_CC_GET_SCANNER_INFO_STRING);
    EXPECT_EQ(ElementText(info, u"PowerSaveTimeout"), u"30");
    // The 10 asked for is shorter than the new sleep time of 30, and the device ends up with 30;
    // the call above still answers 0.
    EXPECT_EQ(ElementText(info, u"PowerOffTimeout"), u"30");
    EXPECT_EQ(Close(handle), 0);
}

// Two objects of one process, as the HAL service has them: one holds the device while the other
// opens, so the second takes its configuration from the process-wide copies.
TEST_F(PowerTimersTest, TimersSetThroughAnObjectOpenedWhileAnotherHeldTheDevice) {
    testing_support::SeedDword(HKEY_LOCAL_MACHINE, kGeoKey, u"Nation", 39);
    const std::u16string path = Serve({"--revision", "2.00", "--sleep", "15", "--off", "30"});
    void* holder = Open(path);
    // The lock stays on the first handle during the second open, which therefore can't read the
    // device itself.
    ASSERT_EQ(Lock(holder), 0);
    void* client = Open(path);
    ASSERT_NE(client, nullptr);
    // The device's unset code 30 became North America's 0 at the first open.
    EXPECT_EQ(ElementText(Text(client, LLD_CC_GET_SCANNER_INFO_STRING), u"PowerOffTimeout"), u"0");
    // Released before the client's changes, which have to reach the device.
    EXPECT_EQ(Call(holder, LLD_CC_UNLOCK_SCANNER).lCode, 0);

    const std::u16string current = Text(client, LLD_CC_GET_SCANNER_CURRENT_STRING);
    const std::u16string sleep = WithSettingValue(current, u"SleepTimeout", u"25");
    EXPECT_EQ(Call(client, LLD_CC_SET_SCANNER_CURRENT_STRING, &sleep).lCode, 0);
    const std::u16string off =
        WithSettingValue(Text(client, LLD_CC_GET_SCANNER_CURRENT_STRING), u"OffTimeout", u"50");
    EXPECT_EQ(Call(client, LLD_CC_SET_SCANNER_CURRENT_STRING, &off).lCode, 0);

    EXPECT_EQ(ElementText(Text(client, LLD_CC_GET_SCANNER_INFO_STRING), u"PowerOffTimeout"), u"50");
    // The raw timers show that the second change kept the sleep time of 25. The off time set as 50
    // is held as 51 in the device, yet it reads back as 50 through either handle.
    EXPECT_EQ(simulator->Ask("timers").value_or(""), "timers 25 51");
    EXPECT_EQ(DeviceOffTime(client), u"50");
    // The holder was opened before the changes and made none itself; under its own lock it reads
    // the new time from the device.
    EXPECT_EQ(DeviceOffTime(holder), u"50");
    EXPECT_EQ(Close(client), 0);
    EXPECT_EQ(Close(holder), 0);
}

} // namespace
} // namespace scanlld_module_tests
