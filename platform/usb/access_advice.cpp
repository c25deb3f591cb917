// AccessAdvice: the installed rule, or the command that installs it, or a plain grant.
#include "platform/usb/access_advice.h"

#include <unistd.h>

#include <string_view>

namespace platform {
namespace {

// The installer of the rule, as the installation names it: the project's script by the absolute
// path of the sources it was built from. A list is a file its owner may write, and the advice is
// to be followed as root: a command is named only when it is that script, without arguments.
constexpr std::string_view kGrantScript = "/scripts/install-udev-rule.sh";

bool PlainAbsolutePath(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.find("//") != std::string_view::npos ||
        path.find("/./") != std::string_view::npos || path.find("/../") != std::string_view::npos) {
        return false;
    }
    for (const char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '.' || c == '_' || c == '-' || c == '+';
        if (!plain) {
            return false;
        }
    }
    return true;
}

bool IsTheProjectsInstaller(std::string_view command) {
    return PlainAbsolutePath(command) && command.size() > kGrantScript.size() &&
           command.ends_with(kGrantScript);
}

} // namespace

std::string AccessAdvice(const DeviceList& list) {
    if (!list.udevRule.empty() && ::access(list.udevRule.c_str(), F_OK) == 0) {
        return list.udevRule +
               " is installed: is the udev daemon running, and is this account at the seat or in the group "
               "the rule names?";
    }
    if (IsTheProjectsInstaller(list.grantCommand)) {
        return "install the driver's udev rule (" + list.grantCommand + ") and plug the device in again";
    }
    return "grant this account access to the device's node and plug the device in again";
}

} // namespace platform
