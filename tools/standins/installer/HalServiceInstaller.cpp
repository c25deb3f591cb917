// Laying the HAL service's copy, writing its installation values, and registering it by running it with its
// switch.
#include "tools/standins/installer/HalServiceInstaller.h"

#include <filesystem>
#include <system_error>

#include "platform/core/prefix.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"

namespace {

constexpr char16_t kProgramFolder[] = u"C:\\Program Files\\Morvaleen\\QL8872\\";
constexpr char16_t kClassKeyPrefix[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\";
// Platform time a registration may take.
constexpr DWORD kRegistrationTimeoutMs = 60000;

// Writes HAL_PATH along with the names. PackageHalService later reads that value back to decide
// whether this driver key already has its copy.
DWORD WriteInstallationValues(const HalServiceInstallation& installation) {
    HKEY hKey = nullptr;
    const std::u16string strKey = kClassKeyPrefix + installation.strDriverKey;
    LONG lStatus = RegCreateKeyExW(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                   &hKey, nullptr);
    if (lStatus != ERROR_SUCCESS) {
        return static_cast<DWORD>(lStatus);
    }
    // Kept in a local because the table below holds pointers to the strings, not copies of them.
    const std::u16string strPath = HalServicePath(installation);
    const std::pair<const char16_t*, const std::u16string*> entries[] = {
        {u"FriendlyName", &installation.strFriendlyName},
        {u"DeviceInstanceID", &installation.strDeviceInstanceID},
        {u"HAL_PATH", &strPath},
    };
    for (const auto& [pszName, pstrValue] : entries) {
        lStatus = RegSetValueExW(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pstrValue->c_str()),
                                 static_cast<DWORD>((pstrValue->size() + 1) * sizeof(char16_t)));
        if (lStatus != ERROR_SUCCESS) {
            break;
        }
    }
    RegCloseKey(hKey);
    return static_cast<DWORD>(lStatus);
}

// Runs the copy with one switch; its exit code, or the platform's error when it did not run.
DWORD RunCopy(const std::u16string& strPath, const char16_t* pszSwitch) {
    // The program's path is quoted: the program folder holds a blank.
    std::u16string strCommand = u"\"" + strPath + u"\" " + pszSwitch;
    // CreateProcessW may write into its command line, so it gets the string's own mutable buffer.
    // With no application name passed, the program is taken from the first quoted token.
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, strCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                        &info)) {
        return GetLastError();
    }
    // Stays the result when the wait does not end within the 60 seconds; a copy that finishes in
    // time replaces it with its own exit code.
    DWORD dwExitCode = ERROR_TIMEOUT;
    if (WaitForSingleObject(info.hProcess, kRegistrationTimeoutMs) == WAIT_OBJECT_0) {
        GetExitCodeProcess(info.hProcess, &dwExitCode);
    } else {
        // A copy still running after the time limit is ended, so that it does not go on
        // registering after the installer has reported the timeout.
        TerminateProcess(info.hProcess, ERROR_TIMEOUT);
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return dwExitCode;
}

} // namespace

// For driver key "0003" and instance 3 the file name is ZH_0003_3.exe. The instance is added as a
// single character, so it has to lie between 0 and 9; InstallHalService checks that before it
// calls this.
std::u16string HalServicePath(const HalServiceInstallation& installation) {
    return kProgramFolder + (u"ZH_" + installation.strDriverKey + u"_") +
           static_cast<char16_t>(u'0' + installation.iInstance) + u".exe";
}

// The order matters: the file is laid first, then the driver key's values are written, and the
// copy runs last, so it finds its values in the registry when it registers itself. A step that
// fails ends the installation, and what the earlier steps laid stays.
DWORD InstallHalService(const HalServiceInstallation& installation) {
    // Only the key's length is checked here; that it consists of digits is checked where the
    // command line is parsed.
    if (installation.iInstance < 0 || installation.iInstance > 9 || installation.strDriverKey.size() != 4) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::u16string strPath = HalServicePath(installation);
    const std::filesystem::path target = platform::ToHostPath(strPath);
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    // Replaces a copy of the same name, unlike LayPackageDriver, which leaves an existing file
    // alone.
    std::filesystem::copy_file(platform::Utf16ToUtf8(installation.strBuiltService), target,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        return ERROR_FILE_NOT_FOUND;
    }
    // Sets the mode to 0755 whatever the built file had: the copy must be executable, since it is
    // run below.
    std::filesystem::permissions(target,
                                 std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                     std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_read |
                                     std::filesystem::perms::others_exec,
                                 ec);
    const DWORD dwStatus = WriteInstallationValues(installation);
    if (dwStatus != ERROR_SUCCESS) {
        return dwStatus;
    }
    return RunCopy(strPath, installation.bAsService ? u"-Service" : u"-RegServer");
}
