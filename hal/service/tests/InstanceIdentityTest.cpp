// The identity a copy takes from its file name and its driver key, and the reading of the
// registration switches.
#include <gtest/gtest.h>

#include "hal/service/CKRNHALQL8872ServiceModule.h"
#include "interfaces/KRNIdentifiers.h"
#include "platform/atl/command_line_switches.h"
#include "testing/platform/FreshPrefix.h"
#include "testing/platform/RegistrySeed.h"
#include "testing/stack/DriverKeySeed.h"

namespace {

// Checks two things a service copy learns about itself at start: its identity, from the path of
// its program and the driver key in the registry, and its orders, from the switches on the command
// line. The name and switch tests call free functions on literal strings. The tests that build a
// module hold a FreshPrefix that outlives it, and seed the driver key under the same number that
// the module's path names, since that number links the two.
struct NameCase {
    const char16_t* path;
    bool fits;
    const char16_t* halName;
    const char16_t* driverKey;
    int instance;
};

TEST(InstanceNameTest, TakesTheServiceNameDriverKeyAndDigitFromThePath) {
    // The digit is the first character after the last underscore, so _12 gives instance 1. The
    // search for the key covers the whole path, not just the file name: in
    // Tools_abcdef\ZH0003_4.exe the key becomes abcd, the four characters after the folder's
    // underscore. ZH_03_5 still fits with an empty key, while ZH_0003 has one underscore and does
    // not fit. A path with no folder and no extension gives an empty service name but still yields
    // key and instance.
    const NameCase cases[] = {
        {u"C:\\Program Files\\Morvaleen\\ZH_0003_1.exe", true, u"ZH_0003_1", u"0003", 1},
        {u"C:\\Program Files\\Morvaleen\\ZH_0003_12.exe", true, u"ZH_0003_12", u"0003", 1},
        {u"C:\\Program Files\\Morvaleen\\ZH_0003_x.exe", false, u"ZH_0003_x", u"", -1},
        {u"C:\\Program Files\\Morvaleen\\ZH_0003_.exe", false, u"ZH_0003_", u"", -1},
        {u"C:\\Program Files\\Morvaleen\\ZH0003.exe", false, u"ZH0003", u"", -1},
        {u"C:\\Program Files\\Morvaleen\\ZH_0003.exe", false, u"ZH_0003", u"", -1},
        {u"C:\\Tools_abcdef\\ZH0003_4.exe", true, u"ZH0003_4", u"abcd", 4},
        {u"C:\\Program Files\\Morvaleen\\ZH_03_5.exe", true, u"ZH_03_5", u"", 5},
        {u"ZH_0003_7", true, u"", u"0003", 7},
    };
    for (const NameCase& c : cases) {
        const CInstanceName name = ParseInstanceName(c.path);
        SCOPED_TRACE(platform::Utf16ToUtf8(c.path));
        EXPECT_EQ(name.bFits, c.fits);
        EXPECT_EQ(name.strHALName, c.halName);
        // The service name is compared even for a path that does not fit; the key and instance of
        // such a row are fillers and are not compared.
        if (c.fits) {
            EXPECT_EQ(name.strDriverKeyNumber, c.driverKey);
            EXPECT_EQ(name.iInstance, c.instance);
        }
    }
}

TEST(CommandLineSwitchTest, SwitchesAreWholeWordsInAnyCaseAfterEitherMark) {
    const auto words =
        platform::CommandLineSwitches(u"-regserver /UnregServerPerUser -Embedding /RegServerX");
    // An assertion that ends the test, because the lines below index four words.
    ASSERT_EQ(words.size(), 4u);
    EXPECT_TRUE(platform::SwitchWordEquals(words[0], u"RegServer"));
    // UnregServer is the beginning of this word, so a comparison by prefix would take a per-user
    // request for the machine-wide one.
    EXPECT_FALSE(platform::SwitchWordEquals(words[1], u"UnregServer"));
    EXPECT_TRUE(platform::SwitchWordEquals(words[1], u"UnregServerPerUser"));
    EXPECT_FALSE(platform::SwitchWordEquals(words[2], u"RegServer"));
    EXPECT_FALSE(platform::SwitchWordEquals(words[3], u"RegServer"));
}

TEST(CommandLineSwitchTest, TheFirstRegistrationSwitchDecidesAndServiceOnlyWithoutOne) {
    using platform::RegistrationSwitch;
    // The order on the line matters among the register and unregister words, not for Service:
    // -Service /regserver still registers. A later word adds nothing to the first, so /RegServer
    // -UnregServerPerUser leaves bPerUser false. Service without a mark in front is no switch, and
    // the last row gives None.
    const struct {
        const char16_t* line;
        RegistrationSwitch which;
        bool perUser;
    } cases[] = {
        {u"-Service", RegistrationSwitch::Service, false},
        {u"-Service /regserver", RegistrationSwitch::Register, false},
        {u"/RegServer -UnregServerPerUser", RegistrationSwitch::Register, false},
        {u"-Embedding /UnregServerPerUser -RegServer", RegistrationSwitch::Unregister, true},
        {u"-RegServerPerUser", RegistrationSwitch::Register, true},
        {u"-Embedding /RegServerX Service", RegistrationSwitch::None, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8(c.line));
        const platform::RegistrationRequest request = platform::RegistrationRequestOf(c.line);
        EXPECT_EQ(request.which, c.which);
        EXPECT_EQ(request.bPerUser, c.perUser);
    }
    // The program name in argv[0] is left out and the rest is joined with single spaces. An
    // argument that holds a space gets no quotes, so its bounds are lost in the joined line. The
    // count of 3 excludes the closing null.
    const char* argv[] = {"ZH_0003_1.exe", "-Embedding", "C:\\a b", nullptr};
    EXPECT_EQ(platform::CommandLineOf(3, argv), u"-Embedding C:\\a b");
}

TEST(CommandLineSwitchTest, TheLocalServerStartIsNoRegistration) {
    platform_tests::FreshPrefix prefix;
    CKRNHALQL8872ServiceModule module;
    ASSERT_EQ(module.InitInstanceIdentityFrom(u"C:\\Program Files\\Morvaleen\\ZH_0003_1.exe"), 0);
    HRESULT hr = E_FAIL;
    // False means the line held no registration request; RegistrationTest shows the other answer,
    // true with the outcome in hr.
    EXPECT_FALSE(module.ParseCommandLine(u"-Embedding", &hr));
    EXPECT_FALSE(module.ParseCommandLine(u"/RegServerX", &hr));
}

class ServiceIdentityTest : public ::testing::Test {
protected:
    // Built anew for each test and destroyed after the test body, so it outlives the module that
    // the body declares.
    platform_tests::FreshPrefix m_prefix;
};

TEST_F(ServiceIdentityTest, ReadsTheDriverKeyAndKeepsOnlyItsOwnClass) {
    const std::u16string key = testing_support::DriverKeyPath(u"0003");
    // The values must be in place before InitInstanceIdentityFrom, which fills the identity that
    // is checked below.
    testing_support::SeedDriverKey(
        u"0003", u"\\\\?\\usb#vid_f2c4&pid_01b3#5&1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
    testing_support::SeedString(HKEY_LOCAL_MACHINE, key, u"FriendlyName", u"QL8872 Scanner");
    testing_support::SeedString(HKEY_LOCAL_MACHINE, key, u"FIRMWARE_UPDATER", u"fwloader.exe");
    CKRNHALQL8872ServiceModule module;
    ASSERT_EQ(module.InitInstanceIdentityFrom(u"C:\\Program Files\\Morvaleen\\ZH_0003_1.exe"), 0);
    const CInstanceIdentity& identity = module.Identity();
    EXPECT_EQ(std::u16string(module.m_szServiceName), u"ZH_0003_1");
    EXPECT_EQ(identity.iInstance, 1);
    // The digit from the file name is the index into the class table, here 1.
    EXPECT_TRUE(IsEqualGUID(identity.clsid, kKRNHALServiceClasses[1]));
    EXPECT_EQ(identity.strFriendlyName, u"QL8872 Scanner");
    EXPECT_EQ(identity.strFirmwareUpdater, u"fwloader.exe");
    // Twelve characters reach just past vid_, enough to tell that the seeded path was read.
    EXPECT_EQ(identity.strDevicePath.substr(0, 12), u"\\\\?\\usb#vid_");
    EXPECT_EQ(identity.strModulePath, u"C:\\Program Files\\Morvaleen\\ZH_0003_1.exe");
    EXPECT_EQ(module.ClassObjectCount(), 1);
}

TEST_F(ServiceIdentityTest, RejectsDriverKeyValuesThatAreNotWholeStrings) {
    const std::u16string key = testing_support::DriverKeyPath(u"0003");
    using testing_support::SeedValue;
    using testing_support::TextBytes;
    // Three characters and the terminator make 8 bytes; dropping one leaves 7, which is no whole
    // number of two-byte characters.
    std::vector<std::uint8_t> odd = TextBytes(u"abc");
    odd.pop_back();
    SeedValue(HKEY_LOCAL_MACHINE, key, u"Good", REG_SZ, TextBytes(u"abc"));
    SeedValue(HKEY_LOCAL_MACHINE, key, u"Odd", REG_SZ, odd);
    // The false leaves the terminator off, so the value holds 6 bytes: whole characters, but no
    // end.
    SeedValue(HKEY_LOCAL_MACHINE, key, u"Unended", REG_SZ, TextBytes(u"abc", false));
    SeedValue(HKEY_LOCAL_MACHINE, key, u"Empty", REG_SZ, {});
    SeedValue(HKEY_LOCAL_MACHINE, key, u"Number", REG_DWORD, testing_support::DwordBytes(7));
    CKRNHALQL8872ServiceModule module;
    ASSERT_EQ(module.InitInstanceIdentityFrom(u"C:\\ZH_0003_0.exe"), 0);
    // A marker that shows the four failing reads leave the caller's string alone.
    std::u16string text = u"unchanged";
    EXPECT_EQ(module.ReadDeviceKeyString(u"Odd", text), E_FAIL);
    EXPECT_EQ(module.ReadDeviceKeyString(u"Unended", text), E_FAIL);
    EXPECT_EQ(module.ReadDeviceKeyString(u"Number", text), E_FAIL);
    EXPECT_EQ(module.ReadDeviceKeyString(u"Missing", text), E_FAIL);
    EXPECT_EQ(text, u"unchanged");
    EXPECT_EQ(module.ReadDeviceKeyString(u"Good", text), S_OK);
    EXPECT_EQ(text, u"abc");
    // Zero bytes count as an empty string, not as an unended one. The text still holds abc from
    // the read before, so this also shows that success overwrites it.
    EXPECT_EQ(module.ReadDeviceKeyString(u"Empty", text), S_OK);
    EXPECT_EQ(text, u"");
}

} // namespace
