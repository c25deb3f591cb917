// The module's construction, its instance identity and the device presence test.
#include "hal/service/CKRNHALQL8872ServiceModule.h"

#include <cwctype>

#include "hal/service/scanner/connection/DeviceKeyValue.h"
#include "interfaces/KRNIdentifiers.h"
#include "platform/ole32/guid_strings.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogInterface.h"
#include "support/log/LogLine.h"
#include "support/utilities/ProcessSetup.h"

namespace {

// A braced GUID string is 38 characters, 39 with its terminator, so the 40-unit buffer holds any
// GUID and the result of StringFromGUID2 needs no check.
std::u16string GuidText(const GUID& guid) {
    WCHAR text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

// Compares unit by unit after towupper. The length test comes first so that b[i] stays in range
// for each i taken from a. Two empty strings count as equal, which IsOnLine has to rule out
// itself.
bool EqualsNoCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (towupper(a[i]) != towupper(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

CKRNHALServiceModuleT::CKRNHALServiceModuleT()
    : CAtlServiceModuleT<CKRNHALQL8872ServiceModule, 100>(u"halsvc"), CLogClient(u"HAL Service Module") {
    // The program's one module object is a static that traces until its destructor ends; the log's
    // feature map, made first, is destroyed after it.
    InitializeFeatureMap();
    CTracedCall trace(*this, u"CKRNHALServiceModuleT::CTOR");
    // The lists' locks exist from here until the destructor deletes them in the reverse order.
    InitializeCriticalSection(&m_csScanners);
    InitializeCriticalSection(&m_csClients);
}

CKRNHALServiceModuleT::~CKRNHALServiceModuleT() {
    CTracedCall trace(*this, u"CKRNHALServiceModuleT::~CTOR");
    // Both events can still be null here, since the stop event is made only by
    // InitInstanceIdentityFrom, and that method can return before it gets so far.
    if (m_hStopEvent != nullptr) {
        CloseHandle(m_hStopEvent);
    }
    if (m_hPowerEvent != nullptr) {
        CloseHandle(m_hPowerEvent);
    }
    DeleteCriticalSection(&m_csClients);
    DeleteCriticalSection(&m_csScanners);
}

int CKRNHALServiceModuleT::InitInstanceIdentity() {
    SetModuleInstance(GetModuleHandleW(nullptr));
    AddCommonFilesToPath(u"Morvaleen2010");
    WCHAR szPath[MAX_PATH] = {};
    const DWORD dwLength = GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    // GetModuleFileNameW returns 0 on failure and the full buffer size when it had to cut the
    // path. Both end in -1, because the instance is parsed from this path and a shortened one
    // could name the wrong instance.
    if (dwLength == 0 || dwLength >= MAX_PATH) {
        return -1;
    }
    return InitInstanceIdentityFrom(std::u16string(szPath, dwLength));
}

// Fills m_Identity from the module's path. The order matters: the driver key path has to be set
// before the ReadDeviceKeyString calls, and the class id before KeepOnlyInstanceClass. The path is
// a parameter, so the parsing does not depend on where the running program lies.
int CKRNHALServiceModuleT::InitInstanceIdentityFrom(const std::u16string& strPath) {
    const CInstanceName name = ParseInstanceName(strPath);
    // The HAL name is taken over before the bFits test, so the service name is set even when the
    // method then answers -1.
    if (!name.strHALName.empty()) {
        m_Identity.strHALName = name.strHALName;
        CopyServiceName(name.strHALName.c_str());
    }
    // Nothing below may run for a name that does not fit, as iInstance becomes an index into the
    // class and AppId tables.
    if (!name.bFits) {
        return -1;
    }
    // Without a driver key number the key path keeps its earlier value. If that is empty, each
    // ReadDeviceKeyString below answers E_FAIL, and the identity is still completed because those
    // results are not checked.
    if (!name.strDriverKeyNumber.empty()) {
        m_Identity.strDriverKeyNumber = name.strDriverKeyNumber;
        m_Identity.strDriverKeyPath = std::u16string(kImagingClassKeyPath) + name.strDriverKeyNumber;
        m_Identity.strModulePath = strPath;
    }
    m_Identity.iInstance = name.iInstance;
    const auto index = static_cast<std::size_t>(name.iInstance);
    m_Identity.clsid = kKRNHALServiceClasses[index];
    m_Identity.strCLSID = GuidText(m_Identity.clsid);
    m_Identity.strAppId = GuidText(kKRNHALServiceAppIds[index]);
    // One character, made by offset from '0': instance 3 gives "3". This form holds for the
    // instances 0 to 9.
    m_Identity.strInstanceNumber = std::u16string(1, static_cast<char16_t>(u'0' + name.iInstance));
    m_Identity.strShortName = u"QL8872";
    m_Identity.strLLDName = u"scanlld.dll";
    m_Identity.strTypeLibId = GuidText(LIBID_KRNHALQL8872ServiceLib);
    m_Identity.strCategoryId = GuidText(CATID_KRNHAL);
    ReadDeviceKeyString(u"FIRMWARE_UPDATER", m_Identity.strFirmwareUpdater);
    ReadDeviceKeyString(u"FriendlyName", m_Identity.strFriendlyName);
    // The downcast relies on the module object really being a CKRNHALQL8872ServiceModule, the
    // class this base is instantiated for.
    static_cast<CKRNHALQL8872ServiceModule*>(this)->KeepOnlyInstanceClass(m_Identity.clsid);
    ReadDeviceKeyString(u"SymbolicName", m_Identity.strDevicePath);
    ReadDeviceKeyString(u"DeviceInstanceID", m_Identity.strDeviceInstanceID);
    m_dwMainLoopThreadId = 0;
    // A second call keeps the event it finds, so a handle already in use elsewhere stays valid.
    // The event is auto-reset and starts unsignalled: one SetEvent releases one wait.
    if (m_hStopEvent == nullptr) {
        m_hStopEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }
    return 0;
}

// Opens and closes the driver key for each value, so no registry handle outlives the call. An
// empty key path is answered with E_FAIL before the registry is asked, since an empty subkey would
// open HKEY_LOCAL_MACHINE itself.
HRESULT CKRNHALServiceModuleT::ReadDeviceKeyString(const WCHAR* pszValueName, std::u16string& strOut) {
    HKEY hKey = nullptr;
    if (m_Identity.strDriverKeyPath.empty() ||
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, m_Identity.strDriverKeyPath.c_str(), 0, KEY_READ, &hKey) !=
            ERROR_SUCCESS) {
        return E_FAIL;
    }
    const HRESULT hr = ReadDeviceKeyText(hKey, pszValueName, strOut);
    RegCloseKey(hKey);
    return hr;
}

std::u16string CKRNHALServiceModuleT::GetFriendlyName() {
    // The string is returned by value and copied while the lock is held, so the caller's text is
    // unaffected by later changes.
    std::lock_guard<std::mutex> lock(m_FriendlyNameLock);
    return m_Identity.strFriendlyName;
}

HALScannerIdentity CKRNHALServiceModuleT::GetScannerIdentity() {
    return {m_Identity.strDevicePath, m_Identity.strLLDName, m_Identity.strFirmwareUpdater};
}

bool CKRNHALServiceModuleT::IsOnLine() {
    // Declared before the trace, which holds its address: locals are destroyed in reverse order,
    // so bResult is still there when the trace ends.
    bool bResult = false;
    CTracedCall trace(*this, u"CKRNHALScannerServiceModuleT::IsOnLine", TraceDetail::Always,
                      ReturnsBool(&bResult));
    // DIGCF_PRESENT limits the set to devices attached now. A device that is only installed is not
    // enumerated and so counts as off line.
    HDEVINFO hDevInfo = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_IMAGE, nullptr, nullptr,
                                             DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (hDevInfo == INVALID_HANDLE_VALUE) {
        KRN_LOG_ERROR(*this, u"SetupDiGetClassDevs FAILED with error %08X", GetLastError());
        return bResult;
    }
    // cbSize has to be set before the first SetupDiEnumDeviceInfo, which rejects a structure of
    // unknown size.
    SP_DEVINFO_DATA devInfo{};
    devInfo.cbSize = sizeof devInfo;
    for (DWORD dwIndex = 0; SetupDiEnumDeviceInfo(hDevInfo, dwIndex, &devInfo); ++dwIndex) {
        HKEY hKey = SetupDiOpenDevRegKey(hDevInfo, &devInfo, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ);
        if (hKey == INVALID_HANDLE_VALUE || hKey == nullptr) {
            // The log counts devices from 1, so dwIndex 0 appears as 1. A device whose key cannot
            // be opened is passed over and the search goes on.
            KRN_LOG_ERROR(*this, u"SetupDiOpenDevRegKey FAILED with error %08X dwIndex = %i", GetLastError(),
                          static_cast<int>(dwIndex + 1));
            continue;
        }
        WCHAR szPath[MAX_PATH] = {};
        DWORD dwType = 0;
        // One unit is held back from the size offered: with MAX_PATH 260 the buffer has 520 bytes
        // and the query may fill 518. Registry strings need not be stored with a terminator, and
        // the zeroed last unit supplies one.
        DWORD cbData = sizeof szPath - sizeof(WCHAR);
        const LONG lRead = RegQueryValueExW(hKey, u"SymbolicName", nullptr, &dwType,
                                            reinterpret_cast<BYTE*>(szPath), &cbData);
        if (lRead != ERROR_SUCCESS || dwType != REG_SZ) {
            KRN_LOG_ERROR(*this, u"RegQueryValueEx FAILED with error %08X dwIndex = %i",
                          static_cast<unsigned>(lRead), static_cast<int>(dwIndex + 1));
            RegCloseKey(hKey);
            continue;
        }
        const std::u16string strFound(szPath);
        KRN_LOG_INFO(*this, u"IsOnLine compare '%s' vs '%s' dwIndex = %i", strFound.c_str(),
                     m_Identity.strDevicePath.c_str(), static_cast<int>(dwIndex + 1));
        RegCloseKey(hKey);
        // The empty test keeps a device with an empty SymbolicName from matching an identity whose
        // device path was never read.
        if (!strFound.empty() && EqualsNoCase(strFound, m_Identity.strDevicePath)) {
            KRN_LOG_INFO(*this, u"IsOnLine found our device '%s' dwIndex = %i", strFound.c_str(),
                         static_cast<int>(dwIndex + 1));
            bResult = true;
            break;
        }
    }
    SetupDiDestroyDeviceInfoList(hDevInfo);
    return bResult;
}
