// What to tell someone whose account may not open a listed device's node, from what the
// installation wrote with the list that names it: the rule that grants the node is installed
// (then udev or the account is the cause), or the command that installs it, named only when it is
// the project's own installer of the rule (a list is a file a user may write; the advice is
// followed as root). The bus watch and the libusb backend give it after the node they could not
// open.
#pragma once

#include <string>

#include "platform/usb/installed_device_lists.h"

namespace platform {

// "install the driver's udev rule (<command>) and plug the device in again", ... without a
// final stop, to follow the words that name the node ("...: no access to the scanner; ").
std::string AccessAdvice(const DeviceList& list);

} // namespace platform
