// installer --device-list
// installer --device-path <path> [--driver-key <NNNN>] [--model <key name>] [--twain64 <path>]
//           [--twain32 <path>] [--hal <built halsvc.exe> [--instance <digit>] [--friendly-name <text>]
//           [--instance-id <text>] [--local-server]] [--inproc <built halinproc.dll>]
//           [--raster-memory <built rastermm.dll>] [--twain-ds <built data source>] [--package]
//           [--device-list]
//
// Writes the driver key of a plugged scanner into the prefix's registry (KRN_PREFIX), as the
// driver installation does when the device first arrives; with --hal it also lays the HAL
// service's copy for the scanner into the maker's program folder and registers it (as a Windows
// service, or with --local-server as a plain COM local server). With --inproc it lays the
// in-process HAL into the maker's common-files folder and registers it, with --raster-memory the
// raster memory manager that the service and its clients share, with --twain-ds the TWAIN data
// source into the TWAIN folder, named by TWAIN_64_PATH unless --twain64 names another. --package
// lays this build's driver package as the installation of an arriving scanner does: the driver,
// the raster memory manager, the in-process HAL and the HAL service as a service (instance digit
// the driver key's last digit), each unless laid already, and the package's device list.
// --device-list lays that list too; alone, it lays only the list, as installing the driver before
// its scanner is plugged in does: the prefix's bus watch plugs in what it names from then on. Exits 0 when
// all is done, 2 for bad arguments, 1 when the registry refused (HKLM takes writes from administrators only),
// 3 when the service's copy could not be laid or registered, 4 when a module could not be.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/unicode.h"
#include "tools/standins/installer/DataSourceInstaller.h"
#include "tools/standins/installer/DriverKeyWriter.h"
#include "tools/standins/installer/DriverPackage.h"
#include "tools/standins/installer/HalServiceInstaller.h"
#include "tools/standins/installer/InstallerArguments.h"
#include "tools/standins/installer/ServerModuleInstaller.h"

namespace {

int Usage(const std::string& reason) {
    std::fprintf(stderr,
                 "installer: %s\nusage: installer --device-list\n       installer --device-path <path> "
                 "[--driver-key <NNNN>] [--model <name>] "
                 "[--twain64 <path>] [--twain32 <path>]\n"
                 "       [--hal <built halsvc.exe> [--instance <digit>] [--friendly-name <text>] "
                 "[--instance-id <text>] [--local-server]]\n"
                 "       [--inproc <built halinproc.dll>] [--raster-memory <built rastermm.dll>]\n"
                 "       [--twain-ds <built data source>] [--package] [--device-list]\n",
                 reason.c_str());
    return 2;
}

int LayDeviceList() {
    std::string error;
    if (!LayPackageDeviceList(&error)) {
        std::fprintf(stderr, "installer: the driver package's device list could not be laid: %s\n",
                     error.c_str());
        return 4;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && arguments[0] == "--device-list") {
        return LayDeviceList();
    }
    std::string reason;
    std::optional<InstallerArguments> parsed = ParseInstallerArguments(arguments, &reason);
    if (!parsed) {
        return Usage(reason);
    }
    DriverKeyValues& values = parsed->values;
    HalServiceInstallation& hal = parsed->hal;
    bool& bHal = parsed->bHal;
    const bool bPackage = parsed->bPackage;
    const bool bDeviceList = parsed->bDeviceList;
    // The modules to lay and register, in this order: the raster memory manager first, since
    // the service and the in-process HAL both create its objects.
    std::u16string& strRasterMemory = parsed->strRasterMemory;
    std::u16string& strInProc = parsed->strInProc;
    const std::u16string& strDataSource = parsed->strDataSource;
    if (!strDataSource.empty()) {
        if (InstallDataSource(strDataSource) != 0) {
            std::fprintf(stderr, "installer: %s could not be laid\n",
                         platform::Utf16ToUtf8(strDataSource).c_str());
            return 4;
        }
        if (values.strTwain64Path.empty()) {
            values.strTwain64Path = kDataSourcePath;
        }
    }
    const LONG lStatus = WriteDriverKey(values);
    if (lStatus != 0) {
        std::fprintf(stderr, "installer: the driver key could not be written (error %ld)\n",
                     static_cast<long>(lStatus));
        return 1;
    }
    if (bPackage || bDeviceList) {
        if (const int iLaid = LayDeviceList(); iLaid != 0) {
            return iLaid;
        }
    }
    if (bPackage) {
        if (LayPackageDriver() != 0) {
            std::fprintf(stderr, "installer: the driver could not be laid\n");
            return 4;
        }
        if (strRasterMemory.empty()) {
            strRasterMemory = PackageRasterMemory();
        }
        if (strInProc.empty()) {
            strInProc = PackageInProcHal();
        }
        const HalServiceInstallation packaged = PackageHalService(values.strDriverKey);
        if (!bHal && !packaged.strBuiltService.empty()) {
            hal.strBuiltService = packaged.strBuiltService;
            hal.iInstance = packaged.iInstance;
            hal.bAsService = true;
            bHal = true;
        }
    }
    const std::pair<const std::u16string*, const char16_t*> modules[] = {
        {&strRasterMemory, kRasterMemoryPath}, {&strInProc, kInProcHalPath}};
    for (const auto& [pstrBuilt, pszTarget] : modules) {
        if (pstrBuilt->empty()) {
            continue;
        }
        if (const DWORD dwStatus = InstallServerModule(*pstrBuilt, pszTarget); dwStatus != 0) {
            std::fprintf(stderr, "installer: %s could not be installed (%lu)\n",
                         platform::Utf16ToUtf8(*pstrBuilt).c_str(), static_cast<unsigned long>(dwStatus));
            return 4;
        }
    }
    if (bHal) {
        hal.strDriverKey = values.strDriverKey;
        const DWORD dwStatus = InstallHalService(hal);
        if (dwStatus != 0) {
            std::fprintf(stderr, "installer: the HAL service could not be installed (%lu)\n",
                         static_cast<unsigned long>(dwStatus));
            return 3;
        }
    }
    return 0;
}
