// A test with the raster memory manager installed in the prefix and registered by its own
// DllRegisterServer, as an installation would, on a thread of the multithreaded apartment.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "hal/rastermm/tests/RasterPeerData.h"
#include "interfaces/RasterMemoryManager.h"
#include "platform/core/prefix.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/apartment.h"
#include "platform/ole32/interface_id.h"

namespace rastermm_tests {

// Prepares a process for raster memory tests: SetUp initializes COM, copies the built module to
// its place in the prefix and has it register itself. After that, Make creates objects through
// ordinary COM activation, and Text and NameOf handle the strings the interfaces take and return.
// Tests must release their objects before TearDown closes COM.
inline HRESULT CallModuleExport(const char* name) {
    HMODULE module = LoadLibraryW(kModulePath);
    if (module == nullptr) {
        return E_FAIL;
    }
    auto* function = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, name));
    const HRESULT hr = function != nullptr ? function() : E_FAIL;
    FreeLibrary(module);
    return hr;
}

// The caller owns the returned reference. A failed creation is recorded but does not stop the
// test, since gtest's ASSERT macros cannot be used in a function that returns a value, and the
// result is then null.
template <class I> I* Make(const CLSID& clsid) {
    I* object = nullptr;
    EXPECT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_ALL, platform::IidOf<I>(), reinterpret_cast<void**>(&object)),
        S_OK);
    return object;
}

// A BSTR freed at the end of the scope.
class Text {
public:
    // An empty text still becomes an allocated BSTR of length 0, so tests can tell an empty name
    // from a null one.
    explicit Text(std::u16string_view text)
        : m_bstr(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    // A copy would free the same BSTR a second time.
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    ~Text() { SysFreeString(m_bstr); }
    operator BSTR() const { return m_bstr; }

private:
    BSTR m_bstr;
};

inline std::u16string NameOf(IVBuffer* buffer) {
    BSTR name = nullptr;
    EXPECT_EQ(buffer->get_Name(&name), S_OK);
    std::u16string text = name != nullptr ? std::u16string(name, SysStringLen(name)) : std::u16string();
    SysFreeString(name);
    return text;
}

class RasterMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        std::error_code ec;
        const std::filesystem::path target = platform::ToHostPath(kModulePath);
        std::filesystem::create_directories(target.parent_path(), ec);
        // The copy comes before the registration, which loads the module from this target.
        // Overwriting replaces what an earlier test left there.
        ASSERT_TRUE(std::filesystem::copy_file(KRN_RASTERMM_MODULE, target,
                                               std::filesystem::copy_options::overwrite_existing, ec));
        ASSERT_EQ(CallModuleExport("DllRegisterServer"), S_OK);
    }
    void TearDown() override {
        // Libraries are unloaded while COM is still initialized.
        CoFreeUnusedLibraries();
        CoUninitialize();
    }
};

} // namespace rastermm_tests
