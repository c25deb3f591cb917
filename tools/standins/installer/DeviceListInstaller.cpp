#include "tools/standins/installer/DeviceListInstaller.h"

#include <optional>

#include "platform/usb/installed_device_lists.h"

namespace {

// The package's name, and so its list's: the driver's.
constexpr char kPackageName[] = "scanlld";

} // namespace

bool LayPackageDeviceList(std::string* error) {
    const std::optional<platform::DeviceList> list = platform::ReadDeviceList(KRN_PACKAGE_DEVICE_LIST, error);
    return list && platform::InstallDeviceList(kPackageName, *list, error);
}
