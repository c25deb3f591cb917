#include "tools/krnscan/HalScanner.h"

#include <cstdio>

#include "platform/atl/ccombstr.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"

namespace krnscan {
namespace {

constexpr char16_t kImagingClassKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";
// Bounds a damaged registry cannot push the walk past.
constexpr DWORD kMaxDriverKeys = 1000;

std::u16string ReadText(HKEY hKey, const char16_t* pszName) {
    WCHAR buffer[1024] = {};
    DWORD dwType = 0;
    DWORD dwSize = sizeof(buffer) - sizeof(WCHAR);
    if (RegQueryValueExW(hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(buffer), &dwSize) !=
            ERROR_SUCCESS ||
        dwType != REG_SZ) {
        return {};
    }
    buffer[dwSize / sizeof(WCHAR)] = 0;
    return std::u16string(buffer);
}

std::string HexCode(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(hr));
    return text;
}

} // namespace

DriverAnswer HalAnswer(HRESULT hr, const char* what) {
    if (hr == S_OK) {
        return {};
    }
    std::string reason = std::string(what) + " answered " + HexCode(hr);
    if (hr == KRNHAL_E_BUSY) {
        reason = "the scanner is in use by another application";
    } else if (hr == KRNHAL_E_LLD_FAILED) {
        reason = std::string(what) + ": the driver refused";
    }
    return {hr, platform::Utf8ToUtf16(reason)};
}

std::vector<InstalledScanner> InstalledScanners() {
    std::vector<InstalledScanner> scanners;
    HKEY hClassKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kImagingClassKey, 0, KEY_READ, &hClassKey) != ERROR_SUCCESS) {
        return scanners;
    }
    for (DWORD dwIndex = 0; dwIndex < kMaxDriverKeys; ++dwIndex) {
        WCHAR name[256] = {};
        DWORD dwNameLength = 256;
        if (RegEnumKeyExW(hClassKey, dwIndex, name, &dwNameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        HKEY hKey = nullptr;
        if (RegOpenKeyExW(hClassKey, name, 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
            continue;
        }
        InstalledScanner scanner{ReadText(hKey, u"SymbolicName"), ReadText(hKey, u"FriendlyName"),
                                 ReadText(hKey, u"HAL_CLSID"), ReadText(hKey, u"INPROC_CLSID")};
        RegCloseKey(hKey);
        if (!scanner.halClass.empty() && !scanner.inprocClass.empty()) {
            scanners.push_back(std::move(scanner));
        }
    }
    RegCloseKey(hClassKey);
    return scanners;
}

std::unique_ptr<HalScanner> HalScanner::Open(const InstalledScanner& scanner, std::string* error) {
    CLSID inprocClass{};
    if (FAILED(CLSIDFromString(scanner.inprocClass.c_str(), &inprocClass))) {
        *error = "the scanner's driver key names no in-process HAL";
        return nullptr;
    }
    std::unique_ptr<HalScanner> hal(new HalScanner());
    HRESULT hr = CoCreateInstance(inprocClass, nullptr, CLSCTX_INPROC_SERVER, IID_IKRNHAL,
                                  reinterpret_cast<void**>(&hal->m_pHAL));
    if (SUCCEEDED(hr)) {
        hr = hal->m_pHAL->QueryInterface(IID_IKRNModule, reinterpret_cast<void**>(&hal->m_pModule));
    }
    if (FAILED(hr)) {
        *error = "the in-process HAL cannot be created (" + HexCode(hr) + "): is it installed?";
        return nullptr;
    }
    // The HAL identity XML as the configuration panel writes it.
    const DriverAnswer opened =
        hal->Control(KRNHAL_CC_OPEN, u"<HAL_CLSID>\r\n\t" + scanner.halClass + u"\r\n</HAL_CLSID>", nullptr);
    if (!opened.Ok()) {
        *error = "cannot open the scanner " + platform::Utf16ToUtf8(scanner.devicePath) + ": " +
                 platform::Utf16ToUtf8(opened.strDescription);
        return nullptr;
    }
    return hal;
}

HalScanner::~HalScanner() {
    if (m_bLocked) {
        Unlock();
    }
    if (m_pHAL != nullptr) {
        Control(KRNHAL_CC_CLOSE, {}, nullptr);
    }
    if (m_pModule != nullptr) {
        m_pModule->Release();
    }
    if (m_pHAL != nullptr) {
        m_pHAL->Release();
    }
}

DriverAnswer HalScanner::Control(LONG lCC, const std::u16string& in, std::u16string* out) {
    const CComBSTR strIn(in);
    BSTR strOut = nullptr;
    VARIANT vIn;
    VARIANT vOut;
    VariantInit(&vIn);
    VariantInit(&vOut);
    const HRESULT hr =
        m_pHAL->Control(lCC, in.empty() ? nullptr : static_cast<BSTR>(strIn), &strOut, &vIn, &vOut);
    if (out != nullptr) {
        out->assign(strOut != nullptr ? strOut : u"", SysStringLen(strOut));
    }
    SysFreeString(strOut);
    VariantClear(&vOut);
    return HalAnswer(hr, "the HAL");
}

DriverAnswer HalScanner::Lock(DWORD dwTimeout) {
    LONG lStatus = 0;
    const HRESULT hr = m_pHAL->LockScanner(static_cast<LONG>(GetCurrentProcessId()), &lStatus, dwTimeout);
    m_bLocked = SUCCEEDED(hr);
    return HalAnswer(hr, "LockScanner");
}

DriverAnswer HalScanner::Unlock() {
    LONG lStatus = 0;
    m_bLocked = false;
    return HalAnswer(m_pHAL->UnlockScanner(&lStatus), "UnlockScanner");
}

DriverAnswer HalScanner::SupportedSettings(std::u16string* settings) {
    return Control(KRNHAL_CC_GET_SUPPORTED, {}, settings);
}

DriverAnswer HalScanner::Configure(const std::u16string& settings) {
    const CComBSTR strSettings(settings);
    return HalAnswer(m_pModule->Configure(nullptr, nullptr, 0, nullptr, strSettings), "the settings");
}

DriverAnswer HalScanner::SetCurrentSettings(const std::u16string& settings) {
    std::u16string result;
    const DriverAnswer answer = Control(KRNHAL_CC_SET_CURRENT, settings, &result);
    // The service hands on the driver's Result when the driver refused or adjusted a value.
    return answer.lCode == KRNHAL_E_LLD_FAILED && !result.empty() ? ParseResult(result) : answer;
}

HRESULT HalScanner::Produce(IRasterBlocks* pPayload) {
    return m_pModule->Produce(pPayload);
}

} // namespace krnscan
