// What registering a copy writes and what unregistering removes.
#include <gtest/gtest.h>

#include "hal/service/CKRNHALQL8872ServiceModule.h"
#include "interfaces/KRNIdentifiers.h"
#include "testing/platform/FreshPrefix.h"
#include "testing/platform/RegistryRead.h"
#include "testing/stack/DriverKeySeed.h"

namespace {

// Runs the registration switches through ParseCommandLine and reads the registry back to see what
// was written, kept or removed. The fixture seeds the driver key and sets the module's identity
// before each test, because the names and keys that registration touches come from that identity.
// ReadText returns a marker text for a missing key and another for a value it could not read, so a
// comparison can expect absence just as it expects a value.
std::u16string ReadText(HKEY root, const std::u16string& path, const WCHAR* name) {
    WCHAR buffer[512] = {};
    DWORD cbData = sizeof buffer - sizeof(WCHAR);
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
        return u"<no key>";
    }
    const LONG lResult =
        RegQueryValueExW(hKey, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &cbData);
    RegCloseKey(hKey);
    return lResult == ERROR_SUCCESS ? std::u16string(buffer) : u"<none>";
}

class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::SeedDriverKey(
            u"0003", u"\\\\?\\usb#vid_f2c4&pid_01b3#5&1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
        ASSERT_EQ(m_module.InitInstanceIdentityFrom(kPath), 0);
    }

    // The name gives driver key 0003 and instance 3, which the seeded key and the names ending in
    // _3 below must match.
    static constexpr char16_t kPath[] = u"C:\\Program Files\\Morvaleen\\ZH_0003_3.exe";
    // Declared ahead of the module so that it is set up first and destroyed last.
    platform_tests::FreshPrefix m_prefix;
    CKRNHALQL8872ServiceModule m_module;
};

TEST_F(RegistrationTest, RegisterWritesOnlyThisInstancesClassAndTheDriverKeyValues) {
    HRESULT hr = E_FAIL;
    // True says the line was a registration request; whether it worked is in hr, which starts as a
    // failure so that S_OK must come from the call.
    ASSERT_TRUE(m_module.ParseCommandLine(u"/RegServer", &hr));
    ASSERT_EQ(hr, S_OK);
    const std::u16string clsid = m_module.Identity().strCLSID;
    EXPECT_TRUE(testing_support::HasKey(HKEY_CLASSES_ROOT, u"KRNHALQL8872Service.KRNHALQL8872_3"));
    EXPECT_TRUE(testing_support::HasKey(HKEY_CLASSES_ROOT, u"KRNHALQL8872Service.KRNHALQL8872_3.1"));
    // A neighbouring instance's name stays absent: a copy registers its own class and not the
    // whole table.
    EXPECT_FALSE(testing_support::HasKey(HKEY_CLASSES_ROOT, u"KRNHALQL8872Service.KRNHALQL8872_2"));
    // The path is stored in quotes because it contains a space, and COM starts the server from
    // this text as a command line.
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"CLSID\\" + clsid + u"\\LocalServer32", u""),
              u"\"C:\\Program Files\\Morvaleen\\ZH_0003_3.exe\"");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"CLSID\\" + clsid, u"AppID"), m_module.Identity().strAppId);
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"AppID\\ZH_0003_3.EXE", u"AppID"), m_module.Identity().strAppId);
    // LocalService is what makes COM start a service instead of the program, so a plain /RegServer
    // must not leave it.
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"AppID\\" + m_module.Identity().strAppId, u"LocalService"),
              u"<none>");
    const std::u16string key = testing_support::DriverKeyPath(u"0003");
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, key, u"HAL_CLSID"), u"{6B2E75FF-C5FB-4AA7-888D-44B7D5963268}");
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, key, u"IMAGE_PROCESSING"), u"OEM2");
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, key, u"CONFIG_UI"), u"cfgpanel.dll");
}

TEST_F(RegistrationTest, UnregisterRemovesTheClassAndAppIdButKeepsTheDriverKeyValues) {
    HRESULT hr = E_FAIL;
    // Installs the service first, so that unregistering has a service to remove as well as the
    // class.
    ASSERT_TRUE(m_module.ParseCommandLine(u"-Service", &hr));
    ASSERT_EQ(hr, S_OK);
    const std::u16string appId = m_module.Identity().strAppId;
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"AppID\\" + appId, u"LocalService"), u"ZH_0003_3");
    EXPECT_TRUE(m_module.IsInstalled());
    ASSERT_TRUE(m_module.ParseCommandLine(u"-UNREGSERVER", &hr));
    ASSERT_EQ(hr, S_OK);
    EXPECT_FALSE(m_module.IsInstalled());
    EXPECT_FALSE(testing_support::HasKey(HKEY_CLASSES_ROOT, u"CLSID\\" + m_module.Identity().strCLSID));
    EXPECT_FALSE(testing_support::HasKey(HKEY_CLASSES_ROOT, u"KRNHALQL8872Service.KRNHALQL8872_3"));
    EXPECT_FALSE(testing_support::HasKey(HKEY_CLASSES_ROOT, u"AppID\\" + appId));
    EXPECT_FALSE(testing_support::HasKey(HKEY_CLASSES_ROOT, u"AppID\\ZH_0003_3.EXE"));
    // The parent key is shared with other programs' registrations, so just this copy's two entries
    // below it may go.
    EXPECT_TRUE(testing_support::HasKey(HKEY_CLASSES_ROOT, u"AppID"));
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, testing_support::DriverKeyPath(u"0003"), u"HAL_CLSID"),
              u"{6B2E75FF-C5FB-4AA7-888D-44B7D5963268}");
}

TEST_F(RegistrationTest, ReRegisteringWithoutTheServiceSwitchRemovesTheService) {
    HRESULT hr = E_FAIL;
    ASSERT_TRUE(m_module.ParseCommandLine(u"-Service", &hr));
    ASSERT_TRUE(m_module.IsInstalled());
    // Registering as a plain server has to undo the earlier service. A LocalService value left
    // behind would send COM to a service that is no longer installed.
    ASSERT_TRUE(m_module.ParseCommandLine(u"-RegServer", &hr));
    EXPECT_EQ(hr, S_OK);
    EXPECT_FALSE(m_module.IsInstalled());
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"AppID\\" + m_module.Identity().strAppId, u"LocalService"),
              u"<none>");
}

} // namespace
