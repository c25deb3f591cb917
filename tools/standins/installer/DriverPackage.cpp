// Where this build's driver package lies, what of it is laid already, and laying its driver and
// its device list.
#include "tools/standins/installer/DriverPackage.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/core/prefix.h"
#include "platform/text/unicode.h"
#include "platform/usb/installed_device_lists.h"
#include "platform/win32.h"
#include "tools/standins/installer/ServerModuleInstaller.h"

namespace {

// The package's name, and so its list's: the driver's.
constexpr char kPackageName[] = "scanlld";

constexpr char16_t kDriverPath[] = u"C:\\Program Files\\Common Files\\Morvaleen\\scanlld.dll";
constexpr char16_t kPackageClassKeyPrefix[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\";

// An empty path counts as not laid, which is what NamedCopy gives for a key without HAL_PATH. The
// overload taking an error code does not throw for a file system error but answers false, so that
// too reads as not laid.
bool IsLaid(const std::u16string& strWindowsPath) {
    std::error_code ec;
    return !strWindowsPath.empty() && std::filesystem::exists(platform::ToHostPath(strWindowsPath), ec);
}

// The built module when it is not laid yet.
std::u16string Unlaid(const char* pszBuilt, const char16_t* pszTarget) {
    // An empty result is what main takes as nothing to install, so a module found at its target is
    // neither copied nor registered again.
    return IsLaid(pszTarget) ? std::u16string() : platform::Utf8ToUtf16(pszBuilt);
}

// The copy the driver key's HAL_PATH names; empty when it names none.
std::u16string NamedCopy(const std::u16string& strDriverKey) {
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kPackageClassKeyPrefix + strDriverKey).c_str(), 0, KEY_READ,
                      &hKey) != ERROR_SUCCESS) {
        return {};
    }
    WCHAR szPath[MAX_PATH] = {};
    DWORD dwType = 0;
    // One WCHAR is held back from the size offered, so the zeroed buffer still ends in a null when
    // the stored text has none. A value too long for the rest makes the query fail, and the result
    // is empty.
    DWORD cbData = sizeof szPath - sizeof(WCHAR);
    const LONG lRead =
        RegQueryValueExW(hKey, u"HAL_PATH", nullptr, &dwType, reinterpret_cast<BYTE*>(szPath), &cbData);
    RegCloseKey(hKey);
    return lRead == ERROR_SUCCESS && dwType == REG_SZ ? std::u16string(szPath) : std::u16string();
}

} // namespace

HalServiceInstallation PackageHalService(const std::u16string& strDriverKey) {
    HalServiceInstallation installation;
    installation.strDriverKey = strDriverKey;
    // Looks for the file as well as the registry value: a key whose named copy has gone from the
    // disk gets a new one.
    if (!IsLaid(NamedCopy(strDriverKey))) {
        installation.strBuiltService = platform::Utf8ToUtf16(KRN_PACKAGE_HALSVC);
        // Driver key "0003" gives instance 3, and HalServicePath then names the copy
        // ZH_0003_3.exe.
        installation.iInstance = strDriverKey.empty() ? 0 : strDriverKey.back() - u'0';
    }
    return installation;
}

std::u16string PackageRasterMemory() {
    return Unlaid(KRN_PACKAGE_RASTERMM, kRasterMemoryPath);
}

std::u16string PackageInProcHal() {
    return Unlaid(KRN_PACKAGE_HALINPROC, kInProcHalPath);
}

DWORD LayPackageDriver() {
    // Must come before the copy: copy_file without options reports an error when its target
    // exists. The file there is not compared with the built one.
    if (IsLaid(kDriverPath)) {
        return ERROR_SUCCESS;
    }
    const std::filesystem::path target = platform::ToHostPath(kDriverPath);
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    // Sets ec anew, so the result is the copy's alone. A folder that could not be created shows up
    // here as a failed copy.
    std::filesystem::copy_file(KRN_PACKAGE_SCANLLD, target, ec);
    return ec ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
}

bool LayPackageDeviceList(std::string* error) {
    const std::optional<platform::DeviceList> list = platform::ReadDeviceList(KRN_PACKAGE_DEVICE_LIST, error);
    return list && platform::InstallDeviceList(kPackageName, *list, error);
}
