// CInstallationHousekeeping: the stale copies of the service found and removed with their services,
// application ids and registrations, and the stale TWAIN data sources removed.
#include "hal/service/scanner/events/InstallationHousekeeping.h"

#include <vector>

#include "hal/service/scanner/connection/DeviceKeyValue.h"
#include "hal/service/scanner/events/ServiceStopping.h"
#include "platform/advapi32/service_manager.h"
#include "platform/text/text_helpers.h"
#include "platform/win32.h"
#include "support/log/LogLine.h"
#include "support/utilities/Folders.h"

namespace {

// Just long enough for "vid_1234&pid_5678": 4 + 4 + 5 + 4 characters.
constexpr std::size_t kIdWindow = 17;
// The same-digit pattern keeps a copy's last five characters ("N.exe") behind a "*" in place of
// its last ten ("NNNN_N.exe").
constexpr std::size_t kDigitTail = 5;
constexpr std::size_t kReplacedTail = 10;

// The hexadecimal number at pos (at least one digit); pos is moved past it.
bool ReadHex(const std::u16string& strText, std::size_t& pos, DWORD& dwValue) {
    const std::size_t start = pos;
    ULONGLONG value = 0;
    for (; pos < strText.size() && platform::HexDigitValue(strText[pos]) >= 0; ++pos) {
        value = value * 16 + static_cast<ULONGLONG>(platform::HexDigitValue(strText[pos]));
        // Held at the 32-bit maximum while further digits are still consumed. The next step then
        // reaches at most 0xFFFFFFFFF, so the 64-bit value cannot overflow however long the number
        // is.
        if (value > 0xFFFFFFFFull) {
            value = 0xFFFFFFFFull;
        }
    }
    if (pos == start) {
        return false;
    }
    dwValue = static_cast<DWORD>(value);
    return true;
}

// The names of the files (no folders) in the folder that match the pattern.
std::vector<std::u16string> FilesMatching(const std::u16string& strFolder, const char16_t* pszPattern) {
    // The names are gathered before any is returned, so callers can delete the files without
    // disturbing a running search. The folder must end in a backslash, as the pattern is appended
    // directly; a search that finds nothing or fails gives an empty list.
    std::vector<std::u16string> names;
    const std::u16string strSearch = strFolder + pszPattern;
    WIN32_FIND_DATAW data{};
    HANDLE hFind = FindFirstFileW(strSearch.c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.emplace_back(data.cFileName);
        }
    } while (FindNextFileW(hFind, &data));
    FindClose(hFind);
    return names;
}

// The file name up to its first "." (a copy's service name).
std::u16string UpToFirstDot(const std::u16string& strName) {
    return strName.substr(0, strName.find(u'.'));
}

// GetWindowsDirectoryW ends its path in a backslash only when Windows lies in a drive's root.
std::u16string WithBackslash(std::u16string strPath) {
    if (strPath.empty() || strPath.back() != u'\\') {
        strPath += u'\\';
    }
    return strPath;
}

} // namespace

// For "USB#VID_1A2B&PID_0C3D#5" the window is "vid_1a2b&pid_0c3d": the vendor 0x1A2B is read from
// position 4, the marker is found at 8 and the product 0x0C3D is read from 13. Without a readable
// vendor both ids keep their defaults; without the product marker only the product id does.
UsbProductIds ReadUsbProductIds(const std::u16string& strText) {
    UsbProductIds ids;
    const std::u16string strLower = platform::FoldCase(strText);
    const std::size_t at = strLower.find(u"vid_");
    if (at == std::u16string::npos) {
        return ids;
    }
    // The cut also keeps what follows a four-digit product id out of the number: after a
    // four-digit vendor, "pid_00011" is read as 0x0001.
    const std::u16string strWindow = strLower.substr(at, kIdWindow);
    std::size_t pos = 4;
    DWORD dwVendor = 0;
    if (!ReadHex(strWindow, pos, dwVendor)) {
        return ids;
    }
    ids.dwVendorId = dwVendor;
    static constexpr char16_t kPidMarker[] = u"&pid_";
    if (strWindow.compare(pos, 5, kPidMarker) == 0) {
        pos += 5;
        ReadHex(strWindow, pos, ids.dwProductId);
    }
    return ids;
}

CInstallationHousekeeping::CInstallationHousekeeping(std::u16string strModulePath, CLogClient& log)
    : m_strModulePath(std::move(strModulePath)), m_Log(log) {
    // The running copy's service name: its file name before the last "." (its start-up rule).
    const std::size_t nSlash = m_strModulePath.rfind(u'\\');
    const std::u16string strFile =
        nSlash == std::u16string::npos ? m_strModulePath : m_strModulePath.substr(nSlash + 1);
    m_strOwnServiceName = strFile.substr(0, strFile.rfind(u'.'));
}

// Returns false only when the module path has no backslash and so names no folder; failed
// deletions do not show in the result. The name of the module's own folder selects all the folders
// searched: "C:\Apps\Scan\ZH_0001_2.exe" gives "Scan".
bool CInstallationHousekeeping::Run() {
    const std::size_t nSlash = m_strModulePath.rfind(u'\\');
    if (nSlash == std::u16string::npos) {
        return false;
    }
    // With the only backslash at position 0, nSlash - 1 would wrap round and the search would find
    // that same backslash again.
    const std::size_t nFolderStart =
        nSlash == 0 ? std::u16string::npos : m_strModulePath.rfind(u'\\', nSlash - 1);
    const std::u16string strFolderName =
        nFolderStart == std::u16string::npos
            ? m_strModulePath.substr(0, nSlash)
            : m_strModulePath.substr(nFolderStart + 1, nSlash - nFolderStart - 1);
    std::u16string strCopiesFolder;
    if (GetProgramFilesFolder(strFolderName.c_str(), strCopiesFolder)) {
        RemoveStaleCopies(strCopiesFolder);
    }
    WCHAR szWindows[MAX_PATH] = {};
    const UINT cchWindows = GetWindowsDirectoryW(szWindows, MAX_PATH);
    // 0 means failure, and a value of MAX_PATH or more means that the buffer was too small. The
    // data sources are then left alone, while the copies have already been dealt with.
    if (cchWindows == 0 || cchWindows >= MAX_PATH) {
        return true;
    }
    const std::u16string strWindows = WithBackslash(szWindows);
    RemoveStaleDataSources(strWindows + u"twain_32\\" + strFolderName + u"\\", u"TWAIN_DS_PATH");
    RemoveStaleDataSources(strWindows + u"twain_64\\" + strFolderName + u"\\", u"TWAIN_64_PATH");
    return true;
}

bool CInstallationHousekeeping::IsRunningCopy(const std::u16string& strCopyPath,
                                              const std::u16string& strServiceName) const {
    // Either match is enough. The path test also covers a running file with several dots in its
    // name, where the own name is cut at the last dot but the copy's service name at the first.
    return platform::EqualsNoCase(strCopyPath, m_strModulePath) ||
           platform::EqualsNoCase(strServiceName, m_strOwnServiceName);
}

// A copy is kept if it is the running one or a device's HAL_PATH value names it. For the others
// the order matters: the service is stopped first because a running program's file cannot be
// deleted, and the file goes last because UnregisterCopy has to run it.
void CInstallationHousekeeping::RemoveStaleCopies(const std::u16string& strCopiesFolder) {
    for (const std::u16string& strFileName : FilesMatching(strCopiesFolder, u"ZH_*.exe")) {
        const std::u16string strCopyPath = strCopiesFolder + strFileName;
        const std::u16string strServiceName = UpToFirstDot(strFileName);
        if (IsRunningCopy(strCopyPath, strServiceName) || FindImageDeviceValue(u"HAL_PATH", strCopyPath)) {
            continue;
        }
        const bool bDigitInUse = IsSameDigitInUse(strCopiesFolder, strCopyPath);
        StopService(strServiceName);
        if (bDigitInUse) {
            // The class registration of the digit serves the copy in use: only this copy's own
            // service and AppID file-name key go.
            DeleteServiceAndAppId(strServiceName, strFileName);
        } else {
            UnregisterCopy(strCopiesFolder, strCopyPath);
        }
        DeleteFileW(strCopyPath.c_str());
    }
}

// "ZH_0001_2.exe" loses its last ten characters "0001_2.exe" and becomes the pattern "ZH_*2.exe",
// which finds the copies with the same final digit. A file name shorter than ten characters gives
// false, so the caller takes the full unregistration.
bool CInstallationHousekeeping::IsSameDigitInUse(const std::u16string& strCopiesFolder,
                                                 const std::u16string& strCopyPath) {
    if (strCopyPath.size() < kReplacedTail) {
        return false;
    }
    const std::size_t nFolder = strCopiesFolder.size();
    const std::size_t nCut = strCopyPath.size() - kReplacedTail;
    if (nCut < nFolder) {
        return false;
    }
    // Only the file-name part of the pattern is searched in the copies folder.
    const std::u16string strPattern = strCopyPath.substr(nFolder, nCut - nFolder) + u"*" +
                                      strCopyPath.substr(strCopyPath.size() - kDigitTail);
    for (const std::u16string& strName : FilesMatching(strCopiesFolder, strPattern.c_str())) {
        const std::u16string strPath = strCopiesFolder + strName;
        // The stale copy matches its own pattern too, but RemoveStaleCopies has already found that
        // it passes neither test, so it does not count as a use of the digit.
        if (platform::EqualsNoCase(strPath, m_strModulePath) || FindImageDeviceValue(u"HAL_PATH", strPath)) {
            return true;
        }
    }
    return false;
}

void CInstallationHousekeeping::DeleteServiceAndAppId(const std::u16string& strServiceName,
                                                      const std::u16string& strFileName) {
    SC_HANDLE hSCM = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (hSCM == nullptr) {
        KRN_LOG_ERROR(m_Log, u"DeviceEvent: Cannot open service manager");
    } else {
        SC_HANDLE hService = OpenServiceW(hSCM, strServiceName.c_str(), SERVICE_ALL_ACCESS);
        if (hService == nullptr) {
            KRN_LOG_ERROR(m_Log, u"DeviceEvent: Cannot open service %s", strServiceName.c_str());
        } else {
            // This only marks the service for deletion; Windows removes it once it has stopped and
            // all handles to it are closed.
            DeleteService(hService);
            CloseServiceHandle(hService);
        }
        CloseServiceHandle(hSCM);
    }
    // Removed even when the service manager or the service could not be opened.
    const std::u16string strAppIdKey = u"AppID\\" + strFileName;
    RegDeleteTreeW(HKEY_CLASSES_ROOT, strAppIdKey.c_str());
}

void CInstallationHousekeeping::UnregisterCopy(const std::u16string& strCopiesFolder,
                                               const std::u16string& strCopyPath) {
    // The program folder holds a blank: the copy's path is quoted on its command line.
    const std::u16string strCommand = u"\"" + strCopyPath + u"\" -UnregServer";
    // CreateProcessW may write into its command line, so it gets a modifiable, null-terminated
    // copy and not the constant string.
    std::vector<WCHAR> commandLine(strCommand.begin(), strCommand.end());
    commandLine.push_back(0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(strCopyPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, strCopiesFolder.c_str(), &startup, &process)) {
        // A copy that cannot be started stays registered, and the caller still deletes its file.
        return;
    }
    // The limit keeps a hanging copy from holding up the housekeeping for good. One that is still
    // running is terminated, as its file could not be deleted otherwise.
    if (WaitForSingleObject(process.hProcess, kUnregisterCopyTimeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, static_cast<UINT>(-1));
        KRN_LOG_ERROR(m_Log, u"DeviceEvent: %s -UnregServer did not end in time", strCopyPath.c_str());
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// A data source stays, along with its DLL, as long as a device's value of the given name holds its
// path. The folder must end in a backslash, and one that does not exist simply yields no files.
void CInstallationHousekeeping::RemoveStaleDataSources(const std::u16string& strFolder,
                                                       const WCHAR* pszValueName) {
    for (const std::u16string& strFileName : FilesMatching(strFolder, u"*.ds")) {
        const std::u16string strPath = strFolder + strFileName;
        if (FindImageDeviceValue(pszValueName, strPath)) {
            continue;
        }
        DeleteFileW(strPath.c_str());
        // Cut at the last dot, so "scan.v2.ds" is paired with "scan.v2.dll". If there is no such
        // file, the delete fails without effect.
        const std::u16string strCompanion =
            strFolder + strFileName.substr(0, strFileName.rfind(u'.')) + u".dll";
        DeleteFileW(strCompanion.c_str());
    }
}
