// The in-process HAL object made in the test's process, its service a double handed out by the
// test's local-server activator, and the raster memory manager registered in the prefix as an
// installation registers it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "ServiceDouble.h"
#include "hal/inproc/CKRNHALQL8872InProc.h"
#include "platform/atl/ccombstr.h"
#include "platform/core/prefix.h"
#include "platform/ole32/apartment.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "testing/support/FakeLogObject.h"
#include "testing/support/LogLevels.h"

namespace halinproc_tests {

inline constexpr char16_t kRasterModulePath[] = u"C:\\Program Files\\Raster Memory\\rastermm.dll";

inline void RegisterRasterMemory() {
    std::error_code ec;
    const std::filesystem::path target = platform::ToHostPath(kRasterModulePath);
    std::filesystem::create_directories(target.parent_path(), ec);
    // Laid once a process: the module may still be mapped from an earlier test.
    ASSERT_TRUE(std::filesystem::exists(target) ||
                std::filesystem::copy_file(KRN_RASTERMM_MODULE, target, ec));
    HMODULE hModule = LoadLibraryW(kRasterModulePath);
    ASSERT_NE(hModule, nullptr);
    auto* pfnRegister = reinterpret_cast<HRESULT (*)()>(GetProcAddress(hModule, "DllRegisterServer"));
    ASSERT_NE(pfnRegister, nullptr);
    EXPECT_EQ(pfnRegister(), S_OK);
    FreeLibrary(hModule);
}

// A BSTR freed at the end of the scope; null for a null text.
using Text = CComBSTR;

struct ControlAnswer {
    HRESULT hr = E_FAIL;
    std::u16string text;
    bool hasText = false;
};

inline ControlAnswer CallControl(IKRNHAL* pHAL, LONG lCC, const char16_t* pszIn = nullptr,
                                 VARIANT* pvIn = nullptr) {
    VARIANT vIn;
    VARIANT vOut;
    VariantInit(&vIn);
    VariantInit(&vOut);
    Text in(pszIn);
    BSTR strOut = nullptr;
    ControlAnswer answer;
    answer.hr = pHAL->Control(lCC, in, &strOut, pvIn != nullptr ? pvIn : &vIn, &vOut);
    answer.hasText = strOut != nullptr;
    answer.text.assign(strOut != nullptr ? strOut : u"", SysStringLen(strOut));
    SysFreeString(strOut);
    VariantClear(&vOut);
    return answer;
}

// The HAL identity XML as the configuration panel writes it.
inline std::u16string IdentityXml(const CLSID& clsid) {
    return u"<HAL_CLSID>\r\n\t" + platform::FormatGuid(clsid) + u"\r\n</HAL_CLSID>";
}

class InProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::SetFeatureLevels(m_log.Log(), u"CKRNHALScannerInProc Interface", 7, 7);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_EQ(
            CKRNHALQL8872InProc::Create(nullptr, nullptr, IID_IKRNHAL, reinterpret_cast<void**>(&m_pHAL)),
            S_OK);
    }
    void TearDown() override {
        if (m_pHAL != nullptr) {
            m_pHAL->Release();
        }
        CoUninitialize();
    }

    // The object as its class, for the operations no face shows.
    CKRNHALQL8872InProc* Object() const {
        return static_cast<CKRNHALQL8872InProc*>(static_cast<IKRNHALInProcFace*>(m_pHAL));
    }

    template <class I> I* Face() const {
        I* pFace = nullptr;
        EXPECT_EQ(
            m_pHAL->QueryInterface(platform::InterfaceTraits<I>::Id(), reinterpret_cast<void**>(&pFace)),
            S_OK);
        return pFace;
    }

    ServiceDouble* OpenService() {
        const ControlAnswer opened =
            CallControl(m_pHAL, KRNHAL_CC_OPEN, IdentityXml(kKRNHALServiceClasses[0]).c_str());
        EXPECT_EQ(opened.hr, S_OK);
        return m_activation.Service();
    }

    HRESULT Lock() {
        LONG lStatus = -1;
        return m_pHAL->LockScanner(static_cast<LONG>(GetCurrentProcessId()), &lStatus, 0);
    }
    HRESULT Unlock() {
        LONG lStatus = -1;
        return m_pHAL->UnlockScanner(&lStatus);
    }

    // Whether a line with the text was logged since the test began.
    bool Logged(const std::string& text) {
        const std::vector<std::u16string> messages = m_log.Log().Messages();
        return std::any_of(messages.begin(), messages.end(), [&](const std::u16string& message) {
            return platform::Utf16ToUtf8(message).find(text) != std::string::npos;
        });
    }

    testing_support::ScopedFakeLog m_log;
    ServiceActivation m_activation;
    IKRNHAL* m_pHAL = nullptr;
};

} // namespace halinproc_tests
