// A test with the test server installed in the prefix and registered by its own
// DllRegisterServer, on a thread in the multithreaded apartment.
#pragma once

#include <gtest/gtest.h>

#include "platform/kernel32/loader/modules.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/apartment.h"
#include "testing/com/ComTestSupport.h"
#include "testing/com/modules/TestServerInterfaces.h"

namespace com_tests {

inline constexpr char16_t kServerPath[] = u"C:\\Program Files\\Com Test\\comtestsrv.dll";

// Calls one of the module's parameterless exports, loading it for the call only.
inline HRESULT CallServerExport(const char16_t* path, const char* name) {
    HMODULE module = LoadLibraryW(path);
    if (module == nullptr) {
        return E_FAIL;
    }
    using Export = HRESULT (*)();
    auto* function = reinterpret_cast<Export>(GetProcAddress(module, name));
    const HRESULT hr = function != nullptr ? function() : E_FAIL;
    FreeLibrary(module);
    return hr;
}

// How many locks the loaded server counts; -1 when it is not loaded.
inline LONG ServerLocks() {
    HMODULE module = GetModuleHandleW(u"comtestsrv.dll");
    if (module == nullptr) {
        return -1;
    }
    using Export = LONG (*)();
    auto* function = reinterpret_cast<Export>(GetProcAddress(module, "TestServerLocks"));
    return function != nullptr ? function() : -1;
}

class ComServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_TRUE(InstallModule("comtestsrv.dll", kServerPath)) << "the test servers are not built";
        ASSERT_EQ(CallServerExport(kServerPath, "DllRegisterServer"), S_OK);
        SetEnvironmentVariableW(u"COMTESTSRV_EVENTS", nullptr);
    }
    void TearDown() override {
        CoFreeUnusedLibraries();
        EXPECT_EQ(CallServerExport(kServerPath, "DllUnregisterServer"), S_OK);
        CoUninitialize();
    }
};

} // namespace com_tests
