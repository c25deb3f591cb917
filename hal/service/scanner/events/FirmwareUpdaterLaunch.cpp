// The firmware check and the firmware updater's start and end in the interactive console session,
// through the console-session launcher that the session moniker creates there.
#include "hal/service/scanner/CKRNHALScannerBase.h"
#include "hal/service/scanner/events/FirmwareVersions.h"

#include <vector>

#include "interfaces/ConsoleLauncher.h"
#include "interfaces/ScanLLDControlCodes.h"
#include "interfaces/SettingsDocumentPaths.h"
#include "platform/atl/ccombstr.h"
#include "platform/kernel32/os_version.h"
#include "platform/ole32/apartment.h"
#include "platform/ole32/moniker.h"
#include "platform/text/unicode.h"
#include "support/utilities/CommandLineQuoting.h"
#include "support/utilities/Folders.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

namespace {

// A hardware setting, anywhere in the supported settings.
std::u16string HardwareSetting(const WCHAR* pszSetting) {
    return settings_paths::Anywhere(settings_paths::Join({settings_paths::kHardwareSettings, pszSetting}));
}

constexpr DWORD kImagePathCapacity = 32768;

// The session-moniker prefix for this platform version.
const WCHAR* SessionMonikerPrefix() {
    OSVERSIONINFOEXW extended{};
    extended.dwOSVersionInfoSize = sizeof(extended);
    OSVERSIONINFOW basic{};
    basic.dwOSVersionInfoSize = sizeof(basic);
    DWORD dwPlatform = 0;
    DWORD dwMajor = 0;
    DWORD dwMinor = 0;
    if (GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&extended))) {
        dwPlatform = extended.dwPlatformId;
        dwMajor = extended.dwMajorVersion;
        dwMinor = extended.dwMinorVersion;
    } else if (GetVersionExW(&basic)) {
        dwPlatform = basic.dwPlatformId;
        dwMajor = basic.dwMajorVersion;
        dwMinor = basic.dwMinorVersion;
    } else {
        return u"Session:Console!clsid:";
    }
    const bool bSessionZero =
        dwPlatform == VER_PLATFORM_WIN32_NT && (dwMajor == 4 || (dwMajor == 5 && dwMinor == 0));
    return bSessionZero ? u"Session:0!clsid:" : u"Session:Console!clsid:";
}

// The file name part of a Windows path.
std::u16string FileNamePart(const std::u16string& strPath) {
    const std::size_t uSlash = strPath.find_last_of(u"\\/");
    return uSlash == std::u16string::npos ? strPath : strPath.substr(uSlash + 1);
}

// The codes arrive on the service main's thread (in its apartment) and on the control handler's
// thread, which has none: there the launcher's creation and use run in the multithreaded
// apartment, joined for as long as the launcher is used.
class CallApartment {
public:
    CallApartment() : m_hr(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~CallApartment() {
        if (SUCCEEDED(m_hr)) {
            CoUninitialize();
        }
    }
    CallApartment(const CallApartment&) = delete;
    CallApartment& operator=(const CallApartment&) = delete;

private:
    HRESULT m_hr;
};

// The console-session launcher for one start or end, released at the end of the scope; the
// apartment is joined before it is made and left after it is released.
class SessionLauncher {
public:
    explicit SessionLauncher(CKRNHALScannerBase& scanner) {
        if (FAILED(scanner.CreateInConsoleSession(CLSID_ConsoleSessionLauncher, IID_IConsoleSessionLauncher,
                                                  reinterpret_cast<void**>(&m_pLauncher)))) {
            m_pLauncher = nullptr;
        }
    }
    ~SessionLauncher() {
        if (m_pLauncher != nullptr) {
            m_pLauncher->Release();
        }
    }
    SessionLauncher(const SessionLauncher&) = delete;
    SessionLauncher& operator=(const SessionLauncher&) = delete;
    IConsoleSessionLauncher* Get() const { return m_pLauncher; }

private:
    CallApartment m_apartment;
    IConsoleSessionLauncher* m_pLauncher = nullptr;
};

} // namespace

bool IsNewerFirmware(std::u16string strDefault, std::u16string strRunning) {
    // Running versions are read as the driver's: "1a02" is "1.02", test firmware "T.22" is "0.22".
    if (const std::size_t uA = strRunning.find(u'a'); uA != std::u16string::npos) {
        strRunning[uA] = u'.';
    }
    if (const std::size_t uT = strRunning.find(u'T'); uT != std::u16string::npos) {
        strRunning[uT] = u'0';
    }
    return strDefault > strRunning;
}

HRESULT CKRNHALScannerBase::CreateInConsoleSession(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    IBindCtx* pContext = nullptr;
    HRESULT hr = CreateBindCtx(0, &pContext);
    if (FAILED(hr)) {
        return hr;
    }
    const std::u16string strBraced = platform::FormatGuid(rclsid);
    const std::u16string strName = SessionMonikerPrefix() + strBraced.substr(1, strBraced.size() - 2);
    ULONG ulEaten = 0;
    IMoniker* pMoniker = nullptr;
    hr = MkParseDisplayName(pContext, strName.c_str(), &ulEaten, &pMoniker);
    if (SUCCEEDED(hr)) {
        IClassFactory* pFactory = nullptr;
        hr =
            pMoniker->BindToObject(pContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&pFactory));
        if (SUCCEEDED(hr)) {
            hr = pFactory->CreateInstance(nullptr, riid, ppv);
            pFactory->Release();
        }
        pMoniker->Release();
    }
    pContext->Release();
    return hr;
}

bool CKRNHALScannerBase::IsFirmwareUpdateNeeded() {
    if (!IsBound()) {
        return false;
    }
    // The check's connection has a flag of its own: the object's open flag belongs to the button
    // thread, whose loop a failed check would otherwise end for good.
    CComBSTR bstrPath(m_strDevicePath.c_str());
    void* pvDevHandle = nullptr;
    SIZE_T stSize = sizeof(pvDevHandle);
    CComBSTR bstrResult;
    if (!m_LLD.Control(nullptr, LLD_CC_OPEN_SCANNER, bstrPath, nullptr, nullptr, 0, &pvDevHandle, &stSize,
                       bstrResult)) {
        return false;
    }
    bool bNeeded = false;
    BSTR bstrSupported = nullptr;
    if (m_LLD.Control(pvDevHandle, LLD_CC_GET_SCANNER_SUPPORTED_STRING, nullptr, &bstrSupported, nullptr, 0,
                      nullptr, nullptr, bstrResult) &&
        bstrSupported != nullptr) {
        MSXML6StoreSTL store;
        if (store.LoadXML(bstrSupported) && store.GoRoot() &&
            store.GetIntAt(HardwareSetting(settings_paths::kCanUpdateFirmware).c_str(), 0) != 0) {
            std::u16string strDefault;
            std::u16string strRunning;
            store.GetTextAt(HardwareSetting(settings_paths::kDefaultFirmwareVersion).c_str(), strDefault);
            store.GetTextAt(HardwareSetting(settings_paths::kFirmwareVersion).c_str(), strRunning);
            bNeeded = IsNewerFirmware(strDefault, strRunning);
        }
    }
    SysFreeString(bstrSupported);
    m_LLD.Control(pvDevHandle, LLD_CC_CLOSE_SCANNER, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                  bstrResult);
    return bNeeded;
}

bool CKRNHALScannerBase::IsCalibrationNeeded() {
    return false;
}

DWORD CKRNHALScannerBase::FirmwareUpdaterProcessId() {
    std::lock_guard<std::recursive_mutex> guard(m_ReactionLock);
    return m_dwFirmwareUpdaterProcessId;
}

std::u16string CKRNHALScannerBase::FirmwareUpdaterCommandLine() {
    std::u16string strFolder;
    GetCommonFilesFolder(strFolder);
    // Quoted: the common-files folder holds blanks, and the device path '&' and '#'.
    return QuoteCommandLineArgument(strFolder + m_strFirmwareUpdater) + u" " +
           QuoteCommandLineArgument(m_strDevicePath) + u" 1";
}

bool CKRNHALScannerBase::FirmwareUpdaterRuns(DWORD dwProcessId) {
    if (dwProcessId == 0) {
        return false;
    }
    HANDLE hProcess = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, dwProcessId);
    if (hProcess == nullptr) {
        return false;
    }
    bool bRuns = WaitForSingleObject(hProcess, 0) == WAIT_TIMEOUT;
    // An id that another program took over since is no updater of ours.
    if (bRuns) {
        std::vector<WCHAR> image(kImagePathCapacity);
        DWORD dwSize = kImagePathCapacity;
        bRuns = QueryFullProcessImageNameW(hProcess, 0, image.data(), &dwSize) &&
                platform::EqualsNoCase(FileNamePart(std::u16string(image.data(), dwSize)),
                                       FileNamePart(m_strFirmwareUpdater));
    }
    CloseHandle(hProcess);
    return bRuns;
}

void CKRNHALScannerBase::StartFirmwareUpdaterIfNeeded() {
    // One updater at a time: a second arrival or console connect while the first still runs
    // starts no second one next to it.
    if (FirmwareUpdaterRuns(m_dwFirmwareUpdaterProcessId)) {
        return;
    }
    if (!IsFirmwareUpdateNeeded()) {
        return;
    }
    const SessionLauncher launcher(*this);
    if (launcher.Get() != nullptr) {
        m_dwFirmwareUpdaterProcessId = 0;
        CComBSTR bstrCommandLine(FirmwareUpdaterCommandLine().c_str());
        DWORD dwReserved = 0;
        DWORD dwProcessId = 0;
        launcher.Get()->Start(bstrCommandLine, 0, &dwReserved, &dwProcessId);
        m_dwFirmwareUpdaterProcessId = dwProcessId;
    }
    IsCalibrationNeeded();
}

void CKRNHALScannerBase::EndFirmwareUpdater() {
    if (m_dwFirmwareUpdaterProcessId == 0) {
        return;
    }
    const SessionLauncher launcher(*this);
    if (launcher.Get() != nullptr) {
        CComBSTR bstrProgram(m_strFirmwareUpdater.c_str());
        launcher.Get()->End(bstrProgram, 0, m_dwFirmwareUpdaterProcessId);
    }
    m_dwFirmwareUpdaterProcessId = 0;
}
