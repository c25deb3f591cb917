// How a device on the USB bus is named in the prefix: "USB\VID_vvvv&PID_pppp\<instance>", where the
// instance is the device's serial number, or "PORT_<bus>-<port path>" when it has none, so that the
// same device keeps its name across replugs. An interface path made of that name
// (DeviceInterfacePath) gives the ids back.
#pragma once

#include <libusb.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/winapi/types.h"

namespace platform {

struct UsbDeviceName {
    WORD vendorId = 0;
    WORD productId = 0;
    std::u16string instance; // as the path holds it: lower case
};

// The ids of "\\?\usb#vid_1234&pid_5678#<instance>#{...}", or nothing for another kind of path.
// Paths and instance ids compare without regard to the case of their ASCII letters.
char16_t LowerAscii(char16_t c);

std::optional<UsbDeviceName> ParseUsbInterfacePath(std::u16string_view path);

// "port_1-1.2": the instance of a device without a serial number, in lower case.
std::u16string PortInstance(libusb_device* device);

// The device's serial number as the kernel read it when the device arrived (the "serial"
// attribute of its sysfs folder), kept to what a path element can hold; nothing when the kernel
// has none.
std::optional<std::string> KernelSerialNumber(libusb_device* device);
// The same from the attribute's first line.
std::optional<std::string> SerialOfKernelRecord(std::string line);

// The language of a device's string descriptor 0 as the device sent it (its first language id);
// nothing for a malformed one.
std::optional<uint16_t> FirstStringLanguage(std::span<const unsigned char> descriptor);

// The serial number in a string descriptor as the device sent it (its length byte, its type and
// UTF-16LE characters), in ASCII with '?' for other characters, kept to what a path element can
// hold; empty for a malformed or empty one.
std::string SerialOfStringDescriptor(std::span<const unsigned char> descriptor);

// The instance ID of the device ("USB\VID_1234&PID_5678\SN123"). Without a handle it is named by
// its port; with one by its serial number: the kernel's, else read from the device (a read that
// fails is tried again a few times, as a device just plugged in may fail its first requests).
// Upper-case hex as the bus writes it.
std::u16string UsbInstanceId(libusb_device* device, libusb_device_handle* handle);
// The same from a serial number read elsewhere (the bus's own record of the device, when the
// device cannot be opened yet); an empty one names the device by its port.
std::u16string UsbInstanceIdOfSerial(libusb_device* device, const std::string& serial);

// "/dev/bus/usb/001/002": the node a person grants access to.
std::string UsbDeviceNodePath(libusb_device* device);

// The Win32 error of a libusb error code.
DWORD Win32ErrorOfLibusb(int error);

} // namespace platform
