// buttonhal.dll's registration: the class under its category, the per-user install switch, and
// the class made through COM with the module unloading only without objects.
#include <gtest/gtest.h>

#include <string>

#include "buttonhal/moduletests/ButtonHalModule.h"
#include "interfaces/HardwareInterface.h"
#include "testing/platform/FreshPrefix.h"
#include "testing/platform/RegistryRead.h"

namespace buttonhal_module_tests {
namespace {

using testing_support::HasKey;
using testing_support::ReadText;

// Checks what the module writes to and removes from the registry, and that COM can make its class
// from those entries. The tests lay and load the module in a fresh prefix, call its exports
// directly and read the keys back through the registry helpers. Registration has to come before
// creation, since COM finds the module through the InprocServer32 entry. The class key built here
// is relative, so the same text serves under the merged classes root and under the
// Software\Classes key of the machine or the user.
std::u16string ClassKey() {
    return u"CLSID\\" + platform::FormatGuid(CLSID_Scanner_QL8872);
}

class ModuleRegistration : public ::testing::Test {
protected:
    // The prefix is a fixture member and the module a local of the test body, so the module is
    // released before its prefix goes.
    platform_tests::FreshPrefix prefix;
};

TEST_F(ModuleRegistration, RegisteringWritesTheClassUnderItsCategoryAndUnregisteringLeavesTheRoots) {
    LoadedButtonHal module;
    ASSERT_NE(module.Register, nullptr);
    ASSERT_EQ(module.Register(), S_OK);
    const std::u16string classKey = ClassKey();
    const std::u16string category = platform::FormatGuid(CATID_PL4HardwareModule);
    const std::u16string appId = platform::FormatGuid(APPID_QL8872PL4HAL);
    EXPECT_TRUE(HasKey(HKEY_CLASSES_ROOT, classKey + u"\\Implemented Categories\\" + category));
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, classKey, nullptr), u"Scanner_QL8872 Class");
    // The registered server path is the one the module was loaded from, which is why it is laid in
    // its installed folder first. The null value name reads the key's default value.
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, classKey + u"\\InprocServer32", nullptr), kModulePath);
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, classKey + u"\\InprocServer32", u"ThreadingModel"), u"Apartment");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, classKey + u"\\ProgID", nullptr), u"OrvPL4.Hardware.QL8872.1");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, classKey + u"\\VersionIndependentProgID", nullptr),
              u"OrvPL4.Hardware.QL8872");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, classKey + u"\\TypeLib", nullptr),
              platform::FormatGuid(LIBID_QL8872PL4HALLib));
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"OrvPL4.Hardware.QL8872\\CurVer", nullptr),
              u"OrvPL4.Hardware.QL8872.1");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"OrvPL4.Hardware.QL8872.1\\CLSID", nullptr),
              platform::FormatGuid(CLSID_Scanner_QL8872));
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"AppID\\" + appId, nullptr), u"buttonhal");
    // This entry maps the module's file name to the application id through a named value, while
    // the key above holds its text as the default value.
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"AppID\\buttonhal.DLL", u"AppID"), appId);
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT,
                       u"TypeLib\\" + platform::FormatGuid(LIBID_QL8872PL4HALLib) + u"\\1.0", nullptr),
              u"QL8872PL4HAL 1.0 Type Library");

    ASSERT_EQ(module.Unregister(), S_OK);
    EXPECT_FALSE(HasKey(HKEY_CLASSES_ROOT, classKey));
    EXPECT_FALSE(HasKey(HKEY_CLASSES_ROOT, u"OrvPL4.Hardware.QL8872"));
    EXPECT_FALSE(HasKey(HKEY_CLASSES_ROOT, u"OrvPL4.Hardware.QL8872.1"));
    EXPECT_FALSE(HasKey(HKEY_CLASSES_ROOT, u"AppID\\" + appId));
    // AppID and CLSID are shared with other classes, so unregistering may remove the module's own
    // subkeys but has to leave these two roots standing.
    EXPECT_TRUE(HasKey(HKEY_CLASSES_ROOT, u"AppID"));
    EXPECT_TRUE(HasKey(HKEY_CLASSES_ROOT, u"CLSID"));
}

TEST_F(ModuleRegistration, InstallRegistersPerUserOnlyForTheExactUserSwitch) {
    LoadedButtonHal module;
    ASSERT_NE(module.Install, nullptr);
    const std::u16string classKey = ClassKey();
    const std::u16string userClassKey = u"Software\\Classes\\" + classKey;
    // Anything after "user" registers for the machine.
    ASSERT_EQ(module.Install(TRUE, u"user2"), S_OK);
    EXPECT_TRUE(HasKey(HKEY_LOCAL_MACHINE, u"Software\\Classes\\" + classKey));
    EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, userClassKey));
    // Removing the machine's registration here lets the later check under the local machine show
    // that the per-user install wrote nothing there.
    ASSERT_EQ(module.Install(FALSE, u"user2"), S_OK);
    EXPECT_FALSE(HasKey(HKEY_LOCAL_MACHINE, u"Software\\Classes\\" + classKey));

    // The switch is matched without regard to case: "User" installs and "USER" removes the same
    // per-user entries.
    ASSERT_EQ(module.Install(TRUE, u"User"), S_OK);
    EXPECT_TRUE(HasKey(HKEY_CURRENT_USER, userClassKey + u"\\Implemented Categories"));
    EXPECT_FALSE(HasKey(HKEY_LOCAL_MACHINE, u"Software\\Classes\\" + classKey));
    ASSERT_EQ(module.Install(FALSE, u"USER"), S_OK);
    EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, userClassKey));
}

TEST_F(ModuleRegistration, TheClassIsCreatedThroughComAndTheModuleUnloadsOnlyWithoutObjects) {
    LoadedButtonHal module;
    ASSERT_NE(module.Register, nullptr);
    ASSERT_EQ(module.Register(), S_OK);
    // S_OK means this thread had no apartment yet; the CoUninitialize at the end balances this
    // call.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    IHardwareInterface* scanner = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Scanner_QL8872, nullptr, CLSCTX_INPROC_SERVER, IID_IHardwareInterface,
                               reinterpret_cast<void**>(&scanner)),
              S_OK);
    BSTR name = nullptr;
    EXPECT_EQ(scanner->get_ShortName(&name), S_OK);
    EXPECT_EQ(std::u16string(name), u"QL 8872");
    SysFreeString(name);
    // The scanner object is still held, so the module must refuse to unload.
    EXPECT_EQ(module.CanUnloadNow(), S_FALSE);
    IUnknown* unknown = nullptr;
    // A successful QueryInterface adds a reference of its own. Both pointers have to be released
    // before the module can report that no object is left.
    EXPECT_EQ(scanner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    unknown->Release();
    scanner->Release();
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
    // Registering the scanner class does not bring this class id with it, so COM finds no entry
    // for it.
    EXPECT_EQ(CoCreateInstance(CLSID_KRNHALQL8872InProc, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IHardwareInterface, reinterpret_cast<void**>(&scanner)),
              REGDB_E_CLASSNOTREG);
    CoUninitialize();
}

} // namespace
} // namespace buttonhal_module_tests
