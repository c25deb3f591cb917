// Type-library and proxy-stub registration: the keys written, and their removal back to the
// registry that was there before.
#include <gtest/gtest.h>

#include <string>

#include "platform/advapi32/registry/registry_text.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/ole32/guid_strings.h"
#include "platform/ole32/remote/proxy_registration.h"
#include "platform/oleaut32/type_library.h"
#include "testing/com/ComTestSupport.h"
#include "testing/platform/RegistrySeed.h"

namespace {

using com_tests::DumpRegistry;

constexpr GUID kLibrary = {0x3E8D2C10, 0x44A1, 0x4B0E, {0x91, 0x5C, 0x0D, 0x7A, 0x26, 0xE3, 0x58, 0x01}};
constexpr IID kFirstInterface = {
    0x3E8D2C11, 0x44A1, 0x4B0E, {0x91, 0x5C, 0x0D, 0x7A, 0x26, 0xE3, 0x58, 0x02}};
constexpr IID kSecondInterface = {
    0x3E8D2C12, 0x44A1, 0x4B0E, {0x91, 0x5C, 0x0D, 0x7A, 0x26, 0xE3, 0x58, 0x03}};

// The marker text keeps a failed read apart from a value that is present but empty, and makes a
// failed comparison easy to read.
std::u16string ReadText(HKEY root, const std::u16string& key, const char16_t* name = nullptr) {
    std::u16string text;
    return platform::ReadRegistryString(root, key.c_str(), name, text) == ERROR_SUCCESS ? text : u"(missing)";
}

// The attributes are the identifier, locale 0, the 64-bit system, the version and flags of 0. That
// last 0 is what the FLAGS key is expected to hold.
platform::TypeLibraryDescription Library(WORD major, WORD minor) {
    return {{kLibrary, 0, SYS_WIN64, major, minor, 0}, u"RegTest 1.0 Type Library"};
}

class TypeLibraryTest : public ::testing::Test {
protected:
    // The parent keys exist before each test takes its first dump. Registration then adds only
    // keys below them, and the dumps can match again once those are removed.
    void SetUp() override {
        testing_support::SeedKey(HKEY_LOCAL_MACHINE, u"Software\\Classes\\TypeLib");
        testing_support::SeedKey(HKEY_LOCAL_MACHINE, u"Software\\Classes\\Interface");
        testing_support::SeedKey(HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID");
        testing_support::SeedKey(HKEY_CURRENT_USER, u"Software\\Classes\\TypeLib");
    }
};

TEST_F(TypeLibraryTest, RegistersPathFlagsAndHelpFolderAndUnregistersExactly) {
    const std::string before = DumpRegistry();
    const platform::TypeLibraryDescription library = Library(1, 10);
    ASSERT_EQ(RegisterTypeLib(&library, u"C:\\Program Files\\Reg Test\\regtest.dll",
                              u"C:\\Program Files\\Reg Test"),
              S_OK);
    // Version numbers in the key are hexadecimal, so minor version 10 appears as "a". A version
    // below 10 would not show the difference.
    const std::u16string version = u"TypeLib\\" + platform::FormatGuid(kLibrary) + u"\\1.a";
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, version), u"RegTest 1.0 Type Library");
    // Below the version come the locale, 0 here, and then the platform, which holds the path of
    // the library.
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, version + u"\\0\\win64"),
              u"C:\\Program Files\\Reg Test\\regtest.dll");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, version + u"\\FLAGS"), u"0");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, version + u"\\HELPDIR"), u"C:\\Program Files\\Reg Test");

    ASSERT_EQ(UnRegisterTypeLib(kLibrary, 1, 10, 0, SYS_WIN64), S_OK);
    EXPECT_EQ(DumpRegistry(), before);
    // The first removal left nothing to find, so a second one is reported as an error.
    EXPECT_EQ(UnRegisterTypeLib(kLibrary, 1, 10, 0, SYS_WIN64), TYPE_E_REGISTRYACCESS);
}

TEST_F(TypeLibraryTest, OtherVersionsAndUsersStay) {
    const platform::TypeLibraryDescription first = Library(1, 0);
    const platform::TypeLibraryDescription second = Library(2, 0);
    ASSERT_EQ(RegisterTypeLib(&first, u"C:\\one.dll", nullptr), S_OK);
    // Taken with only version 1.0 registered; matching it later shows that removing 2.0 left 1.0
    // exactly as it was.
    const std::string withFirst = DumpRegistry();
    ASSERT_EQ(RegisterTypeLib(&second, u"C:\\two.dll", nullptr), S_OK);
    // The same version is registered for the user under a different path, so the text read back
    // tells which of the two registrations is present.
    ASSERT_EQ(RegisterTypeLibForUser(&second, u"C:\\mine.dll", nullptr), S_OK);
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER,
                       u"Software\\Classes\\TypeLib\\" + platform::FormatGuid(kLibrary) + u"\\2.0\\0\\win64"),
              u"C:\\mine.dll");

    // Removes only the user's 2.0. The machine's entry is then read through HKEY_LOCAL_MACHINE,
    // because HKEY_CLASSES_ROOT merges both sides.
    ASSERT_EQ(UnRegisterTypeLibForUser(kLibrary, 2, 0, 0, SYS_WIN64), S_OK);
    // The machine's HKLM\Software\Classes is the view the test compares; the user's side is gone.
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE,
                       u"Software\\Classes\\TypeLib\\" + platform::FormatGuid(kLibrary) + u"\\2.0\\0\\win64"),
              u"C:\\two.dll");
    ASSERT_EQ(UnRegisterTypeLib(kLibrary, 2, 0, 0, SYS_WIN64), S_OK);
    EXPECT_EQ(DumpRegistry(), withFirst);
    // Only the 64-bit entry was registered, so asking for the 32-bit one fails. The next call
    // succeeding shows that the failure left the 64-bit entry in place.
    EXPECT_EQ(UnRegisterTypeLib(kLibrary, 1, 0, 0, SYS_WIN32), TYPE_E_REGISTRYACCESS);
    EXPECT_EQ(UnRegisterTypeLib(kLibrary, 1, 0, 0, SYS_WIN64), S_OK);
}

TEST_F(TypeLibraryTest, ProxyRegistrationNamesTheProxyClassForEachInterfaceAndIsUndoneExactly) {
    // Each entry gives the interface identifier, its name and its method count. The counts differ,
    // so the 11 read back below can only belong to the second interface.
    const ProxyInterfaceInfo interfaces[] = {{&kFirstInterface, u"IRegTestFirst", 7},
                                             {&kSecondInterface, u"IRegTestSecond", 11}};
    const ProxyFileInfo file{interfaces, 2};
    // The null pointer ends the list of files.
    const ProxyFileInfo* files[] = {&file, nullptr};
    // The module is found from the address of a function inside it, so the path expected under
    // InprocServer32 is that of a module really loaded.
    const HMODULE module = platform::ModuleFromAddress(reinterpret_cast<const void*>(&NdrDllRegisterProxy));
    ASSERT_NE(module, nullptr);
    WCHAR modulePath[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(module, modulePath, MAX_PATH), 0u);

    const std::string before = DumpRegistry();
    ASSERT_EQ(NdrDllRegisterProxy(module, files, nullptr), S_OK);
    // No class identifier is passed to the registration, so the first interface's identifier
    // serves as the proxy class. The second interface must therefore name the first one's
    // identifier, not its own.
    const std::u16string proxyClass = platform::FormatGuid(kFirstInterface);
    const std::u16string second = u"Interface\\" + platform::FormatGuid(kSecondInterface);
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, second), u"IRegTestSecond");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, second + u"\\NumMethods"), u"11");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, second + u"\\ProxyStubClsid32"), proxyClass);
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"CLSID\\" + proxyClass), u"PSFactoryBuffer");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"CLSID\\" + proxyClass + u"\\InprocServer32"), modulePath);
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"CLSID\\" + proxyClass + u"\\InprocServer32", u"ThreadingModel"),
              u"Both");

    ASSERT_EQ(NdrDllUnregisterProxy(module, files, nullptr), S_OK);
    EXPECT_EQ(DumpRegistry(), before);
    // Unlike UnRegisterTypeLib, removing a proxy registration that is already gone still succeeds.
    EXPECT_EQ(NdrDllUnregisterProxy(module, files, nullptr), S_OK);
    EXPECT_EQ(NdrDllRegisterProxy(module, nullptr, nullptr), E_INVALIDARG);
}

} // namespace
