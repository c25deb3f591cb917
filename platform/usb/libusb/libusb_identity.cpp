// Naming a device on the bus: its serial number from the device or the kernel's record, else its
// port; parsing an interface path back into ids and instance; its node path, and libusb's errors as
// Win32 errors.
#include "platform/usb/libusb/libusb_identity.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <utility>

#include "platform/winapi/errors.h"

namespace platform {
namespace {

// Takes lower-case digits only, so the caller lowers the path first. Exactly four digits fill a
// WORD without overflow: "12ab" goes 1, 18, 298, 4779, which is 0x12AB.
std::optional<WORD> ParseHex4(std::u16string_view text) {
    if (text.size() != 4) {
        return std::nullopt;
    }
    WORD value = 0;
    for (char16_t c : text) {
        int digit = -1;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (c >= u'a' && c <= u'f') {
            digit = c - u'a' + 10;
        }
        if (digit < 0) {
            return std::nullopt;
        }
        value = static_cast<WORD>(value * 16 + digit);
    }
    return value;
}

// Widens byte by byte, which is right only for ASCII; what is passed here is fixed text, numbers
// and the output of PlainSerial.
std::u16string Ascii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// A device just plugged in may fail its first requests: a serial number read is tried this often.
constexpr int kSerialAttempts = 3;
constexpr auto kSerialPause = std::chrono::milliseconds(20);
// The characters of a serial number read from the device that are kept.
constexpr std::size_t kMaxSerialCharacters = 127;

// The instance is one path element: keep what a path and a registry key name can hold.
std::string PlainSerial(const char* text, std::size_t length) {
    std::string serial;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        // Replaced one for one, so the length stays: "SN#1 2" becomes "SN_1_2". A '#' or a
        // backslash left in would split the path or the instance ID at the wrong place. A second
        // run over the result changes nothing.
        const bool bPlain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            c == '-' || c == '_' || c == '.';
        serial.push_back(bPlain ? c : '_');
    }
    return serial;
}

// "1-1.2": the device's folder under /sys/bus/usb/devices.
std::string SysfsName(libusb_device* device) {
    uint8_t ports[8] = {};
    // A negative count is an error; the loop below then adds nothing and the name is the bus
    // number alone.
    const int count = libusb_get_port_numbers(device, ports, static_cast<int>(sizeof ports));
    std::string name = std::to_string(libusb_get_bus_number(device));
    for (int i = 0; i < count; ++i) {
        name += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
    }
    return name;
}

// The serial number's string descriptor in the device's first language, as the device sends it.
std::string SerialFromDevice(libusb_device_handle* handle, uint8_t index) {
    for (int attempt = 0; attempt < kSerialAttempts; ++attempt) {
        // The pause stands only between attempts, so three failures cost two pauses, 40 ms,
        // besides the requests themselves.
        if (attempt != 0) {
            std::this_thread::sleep_for(kSerialPause);
        }
        // Room for the two header bytes and one language id; further languages are not asked for.
        unsigned char languages[4] = {};
        int received =
            libusb_get_string_descriptor(handle, 0, 0, languages, static_cast<int>(sizeof languages));
        const std::optional<uint16_t> language =
            received > 0 ? FirstStringLanguage({languages, static_cast<std::size_t>(received)})
                         : std::nullopt;
        // Without a language the string is not requested, and received still holds the result of
        // the language read for the check at the end of the turn.
        if (language.has_value()) {
            unsigned char text[255] = {};
            received =
                libusb_get_string_descriptor(handle, index, *language, text, static_cast<int>(sizeof text));
            if (received > 0) {
                std::string serial = SerialOfStringDescriptor({text, static_cast<std::size_t>(received)});
                // An answer that is malformed or holds no characters counts as a failed attempt.
                if (!serial.empty()) {
                    return serial;
                }
            }
        }
        // Whichever request came last, a device that has left will not answer a further attempt.
        if (received == LIBUSB_ERROR_NO_DEVICE) {
            break;
        }
    }
    return {};
}

} // namespace

std::optional<uint16_t> FirstStringLanguage(std::span<const unsigned char> descriptor) {
    // Both the bytes received and the length the device states must cover one language id. The
    // bytes 04 03 09 04 give 0x0409, low byte first; a bare header of length 2 gives nothing.
    if (descriptor.size() < 4 || descriptor[0] < 4 || descriptor[1] != LIBUSB_DT_STRING) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(descriptor[2] | (descriptor[3] << 8));
}

std::string SerialOfStringDescriptor(std::span<const unsigned char> descriptor) {
    // The size test comes first because the others index the header. A stated length beyond the
    // bytes received is refused, which also keeps the loop below within the span.
    if (descriptor.size() < 2 || descriptor[0] > descriptor.size() || descriptor[1] != LIBUSB_DT_STRING) {
        return {};
    }
    // Whole UTF-16LE units after the header; a character beyond ASCII stands as '?'.
    std::string text;
    // Runs to the stated length, not to the bytes received. An odd last byte is dropped: length 7
    // gives the units at 2 and 4.
    for (std::size_t at = 2; at + 1 < descriptor[0] && text.size() < kMaxSerialCharacters; at += 2) {
        const unsigned unit = descriptor[at] | (descriptor[at + 1] << 8);
        // The '?' is only a step on the way: PlainSerial below turns it into '_', so a unit such
        // as 0x00E9 ends as '_'.
        text.push_back((unit & 0xFF80) != 0 ? '?' : static_cast<char>(unit));
    }
    return PlainSerial(text.data(), text.size());
}

char16_t LowerAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::optional<UsbDeviceName> ParseUsbInterfacePath(std::u16string_view path) {
    std::u16string lower;
    lower.reserve(path.size());
    for (char16_t c : path) {
        lower.push_back(LowerAscii(c));
    }
    // A view into the local copy: what is returned must be copied out of it, as the instance is at
    // the end.
    std::u16string_view rest(lower);
    constexpr std::u16string_view kHead = u"\\\\?\\usb#vid_";
    if (!rest.starts_with(kHead)) {
        return std::nullopt;
    }
    // What follows the head has fixed places: vendor at 0 to 3, "&pid_" at 4 to 8, product at 9 to
    // 12 and '#' at 13, so 14 characters are needed before any of them is read.
    rest.remove_prefix(kHead.size());
    // vvvv&pid_pppp#<instance>#{class}
    if (rest.size() < 14 || rest.substr(4, 5) != u"&pid_" || rest[13] != u'#') {
        return std::nullopt;
    }
    const std::optional<WORD> vendor = ParseHex4(rest.substr(0, 4));
    const std::optional<WORD> product = ParseHex4(rest.substr(9, 4));
    rest.remove_prefix(14);
    // The last '#' ends the instance, so "sn123#{...}" gives "sn123". A path without a class part
    // or with an empty instance is refused; the text of the class itself is not checked.
    const std::size_t end = rest.rfind(u'#');
    if (!vendor || !product || end == std::u16string_view::npos || end == 0) {
        return std::nullopt;
    }
    return UsbDeviceName{*vendor, *product, std::u16string(rest.substr(0, end))};
}

std::u16string PortInstance(libusb_device* device) {
    uint8_t ports[8] = {};
    const int count = libusb_get_port_numbers(device, ports, static_cast<int>(sizeof ports));
    // The prefix must stay lower case: IsOnBus compares this text directly with the instance of a
    // parsed path, which has been lowered.
    std::string text = "port_" + std::to_string(libusb_get_bus_number(device));
    for (int i = 0; i < count; ++i) {
        text += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
    }
    return Ascii(text);
}

std::optional<std::string> KernelSerialNumber(libusb_device* device) {
    std::ifstream file("/sys/bus/usb/devices/" + SysfsName(device) + "/serial");
    std::string text;
    if (!file || !std::getline(file, text)) {
        return std::nullopt;
    }
    return SerialOfKernelRecord(std::move(text));
}

std::optional<std::string> SerialOfKernelRecord(std::string line) {
    // Only the end is trimmed; blanks elsewhere become '_', so "SN 12 " gives "SN_12". A line of
    // nothing but blanks counts as no record, which lets UsbInstanceId go on to ask the device.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    if (line.empty()) {
        return std::nullopt;
    }
    return PlainSerial(line.data(), line.size());
}

std::u16string UsbInstanceId(libusb_device* device, libusb_device_handle* handle) {
    libusb_device_descriptor descriptor{};
    libusb_get_device_descriptor(device, &descriptor);
    std::string serial;
    // Index 0 is how a descriptor says that the device has no serial number string, so nothing is
    // looked up and the port names it.
    if (handle != nullptr && descriptor.iSerialNumber != 0) {
        const std::optional<std::string> known = KernelSerialNumber(device);
        // The kernel's record comes first because it needs no transfer to the device; the fallback
        // may take several requests and pauses.
        serial = known.has_value() ? *known : SerialFromDevice(handle, descriptor.iSerialNumber);
    }
    return UsbInstanceIdOfSerial(device, serial);
}

std::u16string UsbInstanceIdOfSerial(libusb_device* device, const std::string& serial) {
    libusb_device_descriptor descriptor{};
    libusb_get_device_descriptor(device, &descriptor);
    // The text takes 22 characters and its terminator, as each id is a WORD and prints as four
    // digits.
    char ids[32];
    std::snprintf(ids, sizeof ids, "USB\\VID_%04X&PID_%04X\\", descriptor.idVendor, descriptor.idProduct);
    const std::string plain = PlainSerial(serial.data(), serial.size());
    // Also reached when reading the serial number failed, so such a device goes by its port.
    if (plain.empty()) {
        return Ascii(ids) + PortInstance(device);
    }
    return Ascii(ids) + Ascii(plain);
}

std::string UsbDeviceNodePath(libusb_device* device) {
    char path[64];
    // The numbers are padded to three digits, as usbfs names its nodes. The address changes when
    // the device is plugged in again, so this path does not identify it for longer than that.
    std::snprintf(path, sizeof path, "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(device),
                  libusb_get_device_address(device));
    return path;
}

DWORD Win32ErrorOfLibusb(int error) {
    switch (error) {
    case LIBUSB_SUCCESS:
        return 0;
    case LIBUSB_ERROR_ACCESS:
        return ERROR_ACCESS_DENIED;
    case LIBUSB_ERROR_NO_DEVICE:
        return ERROR_DEVICE_NOT_CONNECTED;
    case LIBUSB_ERROR_NOT_FOUND:
        return ERROR_FILE_NOT_FOUND;
    case LIBUSB_ERROR_BUSY:
        return ERROR_BUSY; // another open file of the device holds what was asked for
    case LIBUSB_ERROR_NO_MEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case LIBUSB_ERROR_INVALID_PARAM:
        return ERROR_INVALID_PARAMETER;
    // Codes without a case of their own, a time-out among them, also end here, so callers cannot
    // tell them apart.
    default:
        return ERROR_GEN_FAILURE; // stall, overflow, I/O: what the driver's stack reports for them
    }
}

} // namespace platform
