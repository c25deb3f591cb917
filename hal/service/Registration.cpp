// Registration: the AppID (with the Windows service and the COM permissions when registering as a
// service), the instance's one class, and the values this copy adds to the scanner's driver key.
#include "hal/service/CKRNHALQL8872ServiceModule.h"

#include <cstdio>

#include "hal/service/ServiceSecurity.h"
#include "interfaces/KRNIdentifiers.h"
#include "support/log/FuncTrace.h"

namespace {

// Counted in characters, with the two quotes and the terminator that Install allows for.
constexpr DWORD kMaxImagePath = 260;

// The size is in bytes and takes in the terminator, as REG_SZ data should: "OEM2" is written as (4
// + 1) * 2 = 10 bytes. The result is a Win32 code, not an HRESULT, so callers convert it.
LONG WriteText(HKEY hKey, const WCHAR* pszName, const std::u16string& strValue) {
    return RegSetValueExW(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(strValue.c_str()),
                          static_cast<DWORD>((strValue.size() + 1) * sizeof(WCHAR)));
}

// Fixed widths keep leading zeros, so a Data2 of 0x1F comes out as 001F and the text has the same
// length for every GUID.
std::u16string UpperGuidText(const GUID& guid) {
    return platform::FormatWide(u"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
                                guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                                guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
}

} // namespace

// Starts from a clean slate: the old service goes first, then the AppID entries are written, and
// only for bService do the service name, the COM permissions and the service itself follow.
// Registry failures are collected in lResult and descriptor failures in hr, and both are looked at
// once the key is closed.
HRESULT CKRNHALServiceModuleT::RegisterAppId(bool bService) {
    HRESULT hr = S_OK;
    CTracedCall trace(*this, u"CKRNHALServiceModuleT::RegisterAppId", TraceDetail::Always,
                      ReturnsHResult(&hr), u"bool bService = %d", bService ? 1 : 0);
    if (!Uninstall()) {
        hr = E_FAIL;
        return hr;
    }
    hr = static_cast<CKRNHALQL8872ServiceModule*>(this)->UpdateRegistryAppId(TRUE);
    if (FAILED(hr)) {
        return hr;
    }
    HKEY hKeyAppId = nullptr;
    LONG lResult = RegOpenKeyExW(HKEY_CLASSES_ROOT, u"AppID", 0, KEY_WRITE, &hKeyAppId);
    if (lResult != ERROR_SUCCESS) {
        hr = HRESULT_FROM_WIN32(static_cast<DWORD>(lResult));
        return hr;
    }
    HKEY hKey = nullptr;
    lResult = RegCreateKeyExW(hKeyAppId, m_Identity.strAppId.c_str(), 0, nullptr, 0,
                              KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &hKey, nullptr);
    // The parent key has served its purpose whether or not the subkey opened, so it is closed
    // before the result is tested.
    RegCloseKey(hKeyAppId);
    if (lResult != ERROR_SUCCESS) {
        hr = HRESULT_FROM_WIN32(static_cast<DWORD>(lResult));
        return hr;
    }
    // Removed in both modes, because COM starts the class through a service as long as this value
    // stands under the AppID. The result is not looked at: on a first registration there is no
    // value to delete.
    RegDeleteValueW(hKey, u"LocalService");
    if (!bService) {
        RegCloseKey(hKey);
        return hr;
    }
    lResult = WriteText(hKey, u"LocalService", m_szServiceName);
    std::vector<BYTE> descriptor;
    if (lResult == ERROR_SUCCESS) {
        hr = BuildTokenDescriptor(COM_RIGHTS_EXECUTE | COM_RIGHTS_EXECUTE_LOCAL | COM_RIGHTS_ACTIVATE_LOCAL,
                                  false, &descriptor);
    }
    if (lResult == ERROR_SUCCESS && SUCCEEDED(hr)) {
        // With the old values gone first, a failed write below cannot leave permissions of an
        // earlier registration in force; COM falls back to the machine-wide defaults for a value
        // that is missing.
        RegDeleteValueW(hKey, u"LaunchPermission");
        RegDeleteValueW(hKey, u"AccessPermission");
        const auto cbDescriptor = static_cast<DWORD>(descriptor.size());
        lResult = RegSetValueExW(hKey, u"LaunchPermission", 0, REG_BINARY, descriptor.data(), cbDescriptor);
        if (lResult == ERROR_SUCCESS) {
            lResult =
                RegSetValueExW(hKey, u"AccessPermission", 0, REG_BINARY, descriptor.data(), cbDescriptor);
        }
    }
    RegCloseKey(hKey);
    if (lResult != ERROR_SUCCESS) {
        hr = HRESULT_FROM_WIN32(static_cast<DWORD>(lResult));
        return hr;
    }
    if (FAILED(hr)) {
        return hr;
    }
    // The service is created last, so a registry or descriptor failure above returns before
    // Install is reached.
    hr = Install() ? S_OK : E_FAIL;
    return hr;
}

// The class entries come first and the driver key second. SetCLSID runs only when the object map
// was written, and its failure becomes the result although the class entries are already in place.
HRESULT CKRNHALServiceModuleT::RegisterServer(BOOL bRegTypeLib, const CLSID* pCLSID) {
    HRESULT hr = S_OK;
    CTracedCall trace(*this, u"CKRNHALServiceModuleT::RegisterServer", TraceDetail::Always,
                      ReturnsHResult(&hr), u"BOOL bRegTypeLib = %d, const CLSID* pCLSID = 0x%08X",
                      bRegTypeLib, static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(pCLSID)));
    hr = static_cast<CKRNHALQL8872ServiceModule*>(this)->UpdateObjectMapRegistry(TRUE);
    if (SUCCEEDED(hr)) {
        hr = SetCLSID();
    }
    return hr;
}

HRESULT CKRNHALServiceModuleT::UnregisterServer(BOOL bUnRegTypeLib, const CLSID* pCLSID) {
    HRESULT hr = S_OK;
    CTracedCall trace(*this, u"CKRNHALServiceModuleT::UnregisterServer", TraceDetail::Always,
                      ReturnsHResult(&hr), u"BOOL bUnRegTypeLib = %d, const CLSID* pCLSID = 0x%08X",
                      bUnRegTypeLib, static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(pCLSID)));
    hr = static_cast<CKRNHALQL8872ServiceModule*>(this)->UpdateObjectMapRegistry(FALSE);
    return hr;
}

HRESULT CKRNHALServiceModuleT::SetCLSID() {
    HRESULT hr = S_OK;
    CTracedCall trace(*this, u"CKRNHALScannerServiceModule::SetCLSID", TraceDetail::Always,
                      ReturnsHResult(&hr));
    HKEY hKey = nullptr;
    // An empty path must be caught before the call: RegOpenKeyExW with an empty subkey name opens
    // the root itself, and the values below would land directly under HKEY_LOCAL_MACHINE.
    if (m_Identity.strDriverKeyPath.empty() ||
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, m_Identity.strDriverKeyPath.c_str(), 0,
                      KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, &hKey) != ERROR_SUCCESS) {
        hr = E_FAIL;
        return hr;
    }
    const std::pair<const WCHAR*, std::u16string> texts[] = {
        {u"HAL_CLSID", UpperGuidText(m_Identity.clsid)},
        {u"INPROC_CLSID", UpperGuidText(CLSID_KRNHALQL8872InProc)},
        {u"CONFIG_UI", u"cfgpanel.dll"},
        {u"WIA_DRIVER", u"scanwia.DLL"},
        {u"WIA_UI", u"scanwiaui.DLL"},
        {u"FIRMWARE_UPDATER", u"fwloader.exe"},
        {u"COLOR_QA", u"ColorQA.xml"},
    };
    // The first failed write is reported: a driver key without these values leaves the panel and
    // the in-process HAL without the class they must create.
    LONG lFirstFailure = ERROR_SUCCESS;
    // Keeps the first error and lets later ones pass: results of 0, 5, 0 and 87 leave 5, which the
    // end of the method turns into 0x80070005.
    auto note = [&lFirstFailure](LONG lResult) {
        if (lResult != ERROR_SUCCESS && lFirstFailure == ERROR_SUCCESS) {
            lFirstFailure = lResult;
        }
    };
    // A failed write does not end the loop, so the driver key gets as many of its values as can be
    // written.
    for (const auto& [pszName, strValue] : texts) {
        note(WriteText(hKey, pszName, strValue));
    }
    const DWORD dwStiEsc = 1;
    note(RegSetValueExW(hKey, u"STI_ESC", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwStiEsc),
                        sizeof dwStiEsc));
    note(WriteText(hKey, u"IMAGE_PROCESSING", u"OEM2"));
    RegCloseKey(hKey);
    if (lFirstFailure != ERROR_SUCCESS) {
        hr = HRESULT_FROM_WIN32(static_cast<DWORD>(lFirstFailure));
    }
    return hr;
}

// Can be called again without harm to an existing service: one that is already installed counts as
// success and is left as it is.
bool CKRNHALServiceModuleT::Install() {
    bool bResult = false;
    CTracedCall trace(*this, u"CKRNHALServiceModuleT::Install", TraceDetail::Always, ReturnsBool(&bResult));
    if (IsInstalled()) {
        bResult = true;
        return bResult;
    }
    WCHAR szPath[MAX_PATH] = {};
    const DWORD dwLength = GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    // The 3 stands for two quotes and the terminator: a path of 257 characters just fits, one of
    // 258 is refused. A path cut off by GetModuleFileNameW returns the full buffer size of 260 and
    // is refused by the same test.
    if (dwLength == 0 || dwLength + 3 > kMaxImagePath) {
        return bResult;
    }
    // Without the quotes, a folder name with a space would let the service manager split the path
    // at that space.
    const std::u16string strImagePath = u"\"" + std::u16string(szPath, dwLength) + u"\"";
    SC_HANDLE hSCM = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (hSCM == nullptr) {
        MessageBoxW(nullptr, u"Could not open Service Manager", m_szServiceName, MB_OK);
        return bResult;
    }
    // The list must end with two terminators: one is written out here, the other is the literal's
    // own. Naming RPCSS makes Windows start it before this service, which needs it for COM.
    static const WCHAR kDependencies[] = u"RPCSS\0";
    // The same text serves as service name and display name. The null account means LocalSystem.
    SC_HANDLE hService =
        CreateServiceW(hSCM, m_szServiceName, m_szServiceName, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                       SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, strImagePath.c_str(), nullptr, nullptr,
                       kDependencies, nullptr, nullptr);
    if (hService == nullptr) {
        // Closed before the message box, so the handle is not held while the box waits for an
        // answer.
        CloseServiceHandle(hSCM);
        MessageBoxW(nullptr, u"Could not start service", m_szServiceName, MB_OK);
        return bResult;
    }
    CloseServiceHandle(hService);
    CloseServiceHandle(hSCM);
    bResult = true;
    return bResult;
}
