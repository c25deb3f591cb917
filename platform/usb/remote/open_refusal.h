// Why the process that serves a device to the prefix (link.h) could not open it: the owner of a
// scanner on the USB bus opens it for the other processes, so the reason a refused open had (the
// device's node, and who holds it) is known only there. The owner leaves one line beside the
// device's socket when an open fails and removes it when one succeeds; a program that saw the
// open fail, in whichever process, reads it to name the cause.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Keeps the reason of the last refused open of the device; an empty reason forgets it.
void RecordUsbOpenRefusal(std::u16string_view devicePath, std::string_view reason);

// The reason kept for the device; empty when its last open was not refused or nobody serves it.
std::string UsbOpenRefusal(std::u16string_view devicePath);

} // namespace platform
