// DriverKeyPath and HardwareKeyPath.
#include "platform/devices/device_keys.h"

namespace platform {

std::u16string DriverKeyPath(std::u16string_view driver) {
    return u"SYSTEM\\CurrentControlSet\\Control\\Class\\" + std::u16string(driver);
}

std::u16string HardwareKeyPath(std::u16string_view instanceId) {
    return u"SYSTEM\\CurrentControlSet\\Enum\\" + std::u16string(instanceId) + u"\\Device Parameters";
}

} // namespace platform
