// The device, configuration, interface, endpoint and string descriptors, little-endian as USB has them.
#include "sim/wire/UsbDescriptors.h"

namespace simwire {
namespace {

// Builds the descriptors as plain byte vectors, with 16-bit values split low byte first by Lo and
// Hi. The configuration descriptor is a 9-byte head put before the interface block, which can also
// be had alone. An empty vector from StringDescriptor means that there is no such string.
std::uint8_t Lo(unsigned value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}
std::uint8_t Hi(unsigned value) {
    return static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// One interface descriptor of 9 bytes and three endpoints of 7 make 30. This must match what
// InterfaceDescriptors returns, because the total length announced to the host is computed from it
// and not from the bytes.
constexpr unsigned kInterfaceLength = 9 + 3 * 7;

} // namespace

const char kManufacturerText[] = "Simulated scanner maker";
const char kProductText[] = "Simulated document scanner";

// Without a serial number its string index is 0, which tells the host that there is none to ask
// for.
std::vector<std::uint8_t> DeviceDescriptor(std::uint16_t vendorId, std::uint16_t productId, bool bHasSerial) {
    return {18,
            1,
            0x00,
            0x02,
            0,
            0,
            0,
            64,
            Lo(vendorId),
            Hi(vendorId),
            Lo(productId),
            Hi(productId),
            0x00,
            0x01,
            1,
            2,
            static_cast<std::uint8_t>(bHasSerial ? 3 : 0),
            1};
}

std::vector<std::uint8_t> InterfaceDescriptors(unsigned bulkPacket) {
    return {9,
            4,
            0,
            0,
            3,
            6,
            1,
            1,
            0,
            7,
            5,
            kBulkInAddress,
            2,
            Lo(bulkPacket),
            Hi(bulkPacket),
            0,
            7,
            5,
            kBulkOutAddress,
            2,
            Lo(bulkPacket),
            Hi(bulkPacket),
            0,
            7,
            5,
            kInterruptAddress,
            3,
            kInterruptPacket,
            0,
            16};
}

std::vector<std::uint8_t> ConfigurationDescriptor(unsigned bulkPacket) {
    // 9 + 30 = 39, so the length goes out as 39, 0.
    constexpr unsigned total = 9 + kInterfaceLength;
    std::vector<std::uint8_t> bytes = {9, 2, Lo(total), Hi(total), 1, 1, 0, 0xC0, 50};
    const std::vector<std::uint8_t> interface = InterfaceDescriptors(bulkPacket);
    bytes.insert(bytes.end(), interface.begin(), interface.end());
    return bytes;
}

std::vector<std::uint8_t> StringDescriptor(unsigned index, const std::string& serial) {
    if (index == 0) {
        return {4, 3, 0x09, 0x04};
    }
    const std::string text = index == 1   ? kManufacturerText
                             : index == 2 ? kProductText
                             : index == 3 ? serial
                                          : "";
    // The length byte counts two header bytes and two for each character: 126 characters give 254,
    // while 127 would give 256 and wrap to 0.
    if (text.empty() || text.size() > 126) {
        return {};
    }
    std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(2 + 2 * text.size()), 3};
    // Each char becomes one UTF-16 unit with a zero high byte, so 'S' goes out as 53 00.
    for (const char c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(0);
    }
    return bytes;
}

} // namespace simwire
