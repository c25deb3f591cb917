// The built buttonhal.dll laid into the test's prefix where an installation puts the button
// application's modules, loaded by its path with its exports bound.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/win32.h"
#include "testing/platform/TestFiles.h"

namespace buttonhal_module_tests {

// Gives a test the module's own exports to call. Constructing an object copies the built file into
// the prefix, loads it by its Windows path and binds four exports as function pointers; destroying
// the object releases the load. The copy needs the host's form of the path and the load the
// Windows form, and both name the same file.
inline constexpr char16_t kModuleFolder[] = u"C:\\Program Files\\Morvaleen\\Pushlink 4.0\\Hardware";
inline constexpr char16_t kModulePath[] =
    u"C:\\Program Files\\Morvaleen\\Pushlink 4.0\\Hardware\\buttonhal.dll";

using PFN_HRESULT = HRESULT (*)();
using PFN_INSTALL = HRESULT (*)(BOOL bInstall, LPCWSTR pszCmdLine);

// A failed setup is recorded without ending the test, because a constructor cannot use the ASSERT
// macros. The pointers then stay null, so a test asserts the export it needs before calling it.
class LoadedButtonHal {
public:
    LoadedButtonHal() {
        test_files::MakeFolder(kModuleFolder);
        std::error_code ec;
        if (!std::filesystem::copy_file(KRN_BUTTONHAL_MODULE, test_files::Host(kModulePath),
                                        std::filesystem::copy_options::overwrite_existing, ec)) {
            ADD_FAILURE() << "buttonhal.dll could not be laid: " << ec.message();
            return;
        }
        m_module = LoadLibraryW(kModulePath);
        if (m_module == nullptr) {
            ADD_FAILURE() << "LoadLibraryW(buttonhal.dll) failed with " << GetLastError();
            return;
        }
        Register = reinterpret_cast<PFN_HRESULT>(GetProcAddress(m_module, "DllRegisterServer"));
        Unregister = reinterpret_cast<PFN_HRESULT>(GetProcAddress(m_module, "DllUnregisterServer"));
        CanUnloadNow = reinterpret_cast<PFN_HRESULT>(GetProcAddress(m_module, "DllCanUnloadNow"));
        Install = reinterpret_cast<PFN_INSTALL>(GetProcAddress(m_module, "DllInstall"));
        EXPECT_TRUE(Register != nullptr && Unregister != nullptr && CanUnloadNow != nullptr &&
                    Install != nullptr);
    }
    ~LoadedButtonHal() {
        // The bound pointers lead into the module and must not be called once this load is
        // released.
        if (m_module != nullptr) {
            FreeLibrary(m_module);
        }
    }
    // A copy would free the same load a second time.
    LoadedButtonHal(const LoadedButtonHal&) = delete;
    LoadedButtonHal& operator=(const LoadedButtonHal&) = delete;

    PFN_HRESULT Register = nullptr;
    PFN_HRESULT Unregister = nullptr;
    PFN_HRESULT CanUnloadNow = nullptr;
    PFN_INSTALL Install = nullptr;

private:
    HMODULE m_module = nullptr;
};

} // namespace buttonhal_module_tests
