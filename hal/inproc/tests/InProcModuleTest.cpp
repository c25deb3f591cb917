// halinproc.dll as a client process meets it: laid into the maker's common-files folder,
// registered by its own exports, created through COM and unloaded again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "interfaces/KRNHAL.h"
#include "interfaces/KRNIdentifiers.h"
#include "interfaces/KRNPipeline.h"
#include "platform/core/prefix.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/apartment.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "testing/platform/FreshPrefix.h"
#include "testing/platform/RegistryRead.h"

namespace halinproc_tests {
namespace {

using testing_support::HasKey;
using testing_support::ReadText;

// Drives the module through its four exported functions and checks the registry they leave behind.
// The fixture puts the file at kModulePath, loads it from there and looks up the exports, so each
// test body starts with working function pointers. Two tests compare registry keys after
// registering and after undoing it. The last one lets COM find the module through those keys, so
// it has to call Register before CoCreateInstance. kModulePath is both the copy target and the
// text expected under InprocServer32.
constexpr char16_t kModulePath[] = u"C:\\Program Files\\Common Files\\Morvaleen\\halinproc.dll";
constexpr char16_t kProgId[] = u"KRNHALQL8872InProc.KRNHALQL8872InProc";
constexpr char16_t kVersionedProgId[] = u"KRNHALQL8872InProc.KRNHALQL8872InProc.1";

using PFN_HRESULT = HRESULT (*)();
using PFN_INSTALL = HRESULT (*)(BOOL bInstall, LPCWSTR pszCmdLine);

std::u16string ClassKey() {
    return u"CLSID\\" + platform::FormatGuid(CLSID_KRNHALQL8872InProc);
}

class InProcModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        // std::filesystem works on host paths while LoadLibraryW takes the Windows path, so both
        // forms of the same location are needed.
        const std::filesystem::path target = platform::ToHostPath(kModulePath);
        // An error here is not checked on its own: without the folder the copy below fails too,
        // and its message is the one reported.
        std::filesystem::create_directories(target.parent_path(), ec);
        // Laid once a process: the module may still be mapped from an earlier test.
        ASSERT_TRUE(std::filesystem::exists(target) ||
                    std::filesystem::copy_file(KRN_HALINPROC_MODULE, target, ec))
            << ec.message();
        m_module = LoadLibraryW(kModulePath);
        ASSERT_NE(m_module, nullptr);
        // These pointers stay valid only while the module is mapped, which the handle in m_module
        // ensures until TearDown.
        Register = reinterpret_cast<PFN_HRESULT>(GetProcAddress(m_module, "DllRegisterServer"));
        Unregister = reinterpret_cast<PFN_HRESULT>(GetProcAddress(m_module, "DllUnregisterServer"));
        CanUnloadNow = reinterpret_cast<PFN_HRESULT>(GetProcAddress(m_module, "DllCanUnloadNow"));
        Install = reinterpret_cast<PFN_INSTALL>(GetProcAddress(m_module, "DllInstall"));
        ASSERT_TRUE(Register != nullptr && Unregister != nullptr && CanUnloadNow != nullptr &&
                    Install != nullptr);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the handle may still be
        // null here.
        if (m_module != nullptr) {
            FreeLibrary(m_module);
        }
    }

    // As a member it is constructed before SetUp touches a path and destroyed after TearDown has
    // let go of the module.
    platform_tests::FreshPrefix m_prefix;
    HMODULE m_module = nullptr;
    PFN_HRESULT Register = nullptr;
    PFN_HRESULT Unregister = nullptr;
    PFN_HRESULT CanUnloadNow = nullptr;
    PFN_INSTALL Install = nullptr;
};

TEST_F(InProcModuleTest, RegisteringWritesTheClassItsProgIdsAndProxyAndUnregisteringLeavesTheRoots) {
    ASSERT_EQ(Register(), S_OK);
    const std::u16string classKey = ClassKey();
    const std::u16string appId = platform::FormatGuid(APPID_KRNHALQL8872InProc);
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, classKey), u"KRNHALQL8872InProc Class");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, classKey + u"\\InprocServer32"), kModulePath);
    // Both lets COM create the object directly in a single-threaded or a multithreaded apartment,
    // without a proxy in between.
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, classKey + u"\\InprocServer32", u"ThreadingModel"), u"Both");
    EXPECT_TRUE(HasKey(HKEY_CLASSES_ROOT, classKey + u"\\Programmable"));
    EXPECT_TRUE(HasKey(HKEY_CLASSES_ROOT,
                       classKey + u"\\Implemented Categories\\" + platform::FormatGuid(CATID_KRNModule)));
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, classKey + u"\\TypeLib"),
              platform::FormatGuid(LIBID_KRNHALQL8872InProcLib));
    // The class names its versioned ProgID, which names the class back.
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, classKey + u"\\ProgID"), kVersionedProgId);
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, std::u16string(kVersionedProgId) + u"\\CLSID"),
              platform::FormatGuid(CLSID_KRNHALQL8872InProc));
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, classKey + u"\\VersionIndependentProgID"), kProgId);
    // CurVer leads from the version-independent name to the one ending in .1, and that key's CLSID
    // leads on to the class.
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, std::u16string(kProgId) + u"\\CurVer"), kVersionedProgId);
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"AppID\\" + appId), u"halinproc");
    // The reverse of the check above: from the module's file name to the AppID.
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"AppID\\halinproc.DLL", u"AppID"), appId);
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"Interface\\" + platform::FormatGuid(IID_IKRNHALQL8872InProc)),
              u"IKRNHALQL8872InProc");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT,
                       u"TypeLib\\" + platform::FormatGuid(LIBID_KRNHALQL8872InProcLib) + u"\\1.0"),
              u"KRNHALQL8872InProc 1.0 Type Library");

    ASSERT_EQ(Unregister(), S_OK);
    // The braced list must deduce a single element type, hence the std::u16string around the plain
    // constants. TypeLib is checked at its GUID, one level above 1.0, so the whole branch has to
    // be gone.
    for (const std::u16string& key : {classKey, std::u16string(kProgId), std::u16string(kVersionedProgId),
                                      u"AppID\\" + appId, std::u16string(u"AppID\\halinproc.DLL"),
                                      u"Interface\\" + platform::FormatGuid(IID_IKRNHALQL8872InProc),
                                      u"TypeLib\\" + platform::FormatGuid(LIBID_KRNHALQL8872InProcLib)}) {
        EXPECT_FALSE(HasKey(HKEY_CLASSES_ROOT, key)) << platform::Utf16ToUtf8(key);
    }
    // These parents are shared with the registrations of other classes, so removing them would
    // break more than this module.
    EXPECT_TRUE(HasKey(HKEY_CLASSES_ROOT, u"AppID"));
    EXPECT_TRUE(HasKey(HKEY_CLASSES_ROOT, u"CLSID"));
}

TEST_F(InProcModuleTest, InstallRegistersPerUserOnlyForTheExactUserSwitch) {
    const std::u16string userClassKey = u"Software\\Classes\\" + ClassKey();
    // Anything after "user" registers for the machine.
    ASSERT_EQ(Install(TRUE, u"user2"), S_OK);
    // The hives are read directly because HKEY_CLASSES_ROOT merges both and could not tell a
    // machine registration from a user one.
    EXPECT_TRUE(HasKey(HKEY_LOCAL_MACHINE, u"Software\\Classes\\" + ClassKey()));
    EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, userClassKey));
    // Removal gets the same text as the installation and so goes to the same hive, which leaves
    // the machine hive empty for the second half.
    ASSERT_EQ(Install(FALSE, u"user2"), S_OK);
    EXPECT_FALSE(HasKey(HKEY_LOCAL_MACHINE, u"Software\\Classes\\" + ClassKey()));

    // Letter case does not matter: USER installs for the user and User removes it again.
    ASSERT_EQ(Install(TRUE, u"USER"), S_OK);
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, userClassKey + u"\\InprocServer32"), kModulePath);
    EXPECT_FALSE(HasKey(HKEY_LOCAL_MACHINE, u"Software\\Classes\\" + ClassKey()));
    ASSERT_EQ(Install(FALSE, u"User"), S_OK);
    EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, userClassKey));
}

TEST_F(InProcModuleTest, ACreatedObjectNamesThePanelBesideItAndHoldsTheModuleUntilReleased) {
    ASSERT_EQ(Register(), S_OK);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    IKRNUIModule* pUI = nullptr;
    // This is the only reference to the object, so the Release below destroys it and lets the
    // module's answer change.
    ASSERT_EQ(CoCreateInstance(CLSID_KRNHALQL8872InProc, nullptr, CLSCTX_INPROC_SERVER, IID_IKRNUIModule,
                               reinterpret_cast<void**>(&pUI)),
              S_OK);
    BSTR strPath = nullptr;
    EXPECT_EQ(pUI->DLLPath(&strPath), S_OK);
    // A null string is replaced by an empty one, since std::u16string cannot be built from null.
    // The expected path is the folder of kModulePath with another file name.
    EXPECT_EQ(std::u16string(strPath != nullptr ? strPath : u""),
              u"C:\\Program Files\\Common Files\\Morvaleen\\cfgpanel.dll");
    SysFreeString(strPath);
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    pUI->Release();
    EXPECT_EQ(CanUnloadNow(), S_OK);
    // A later class-object request finds the module working again.
    IKRNHAL* pHAL = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_KRNHALQL8872InProc, nullptr, CLSCTX_INPROC_SERVER, IID_IKRNHAL,
                               reinterpret_cast<void**>(&pHAL)),
              S_OK);
    pHAL->Release();
    // Done while COM is still initialized. The fixture's own handle keeps the module mapped until
    // TearDown.
    CoFreeUnusedLibraries();
    CoUninitialize();
}

} // namespace
} // namespace halinproc_tests
