// AccessAdvice: the installed rule, or the command that installs it, or a plain grant.
#include "platform/usb/access_advice.h"

#include <unistd.h>

namespace platform {

std::string AccessAdvice(const DeviceList& list) {
    if (!list.udevRule.empty() && ::access(list.udevRule.c_str(), F_OK) == 0) {
        return list.udevRule +
               " is installed: is the udev daemon running, and is this account at the seat or in the group "
               "the rule names?";
    }
    if (!list.grantCommand.empty()) {
        return "install the driver's udev rule (" + list.grantCommand + ") and plug the device in again";
    }
    return "grant this account access to the device's node and plug the device in again";
}

} // namespace platform
