// The simulated scanner's USB descriptors as the wire's transports announce them: one configuration
// with one interface of the still-image class and its three endpoints (bulk in, bulk out, interrupt
// in), at full or high speed, and the string descriptors with the serial number the bus names it by.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace simwire {

// Endpoint addresses as the device numbers them.
constexpr std::uint8_t kBulkInAddress = 0x81;
constexpr std::uint8_t kBulkOutAddress = 0x02;
constexpr std::uint8_t kInterruptAddress = 0x83;
constexpr unsigned kHighSpeedBulkPacket = 512;
constexpr unsigned kFullSpeedBulkPacket = 64;
constexpr unsigned kInterruptPacket = 8;

std::vector<std::uint8_t> DeviceDescriptor(std::uint16_t vendorId, std::uint16_t productId, bool bHasSerial);
// Configuration, interface and the endpoints, as GET_DESCRIPTOR(CONFIGURATION) answers.
std::vector<std::uint8_t> ConfigurationDescriptor(unsigned bulkPacket);
// The interface and endpoint descriptors alone (a FunctionFS function's).
std::vector<std::uint8_t> InterfaceDescriptors(unsigned bulkPacket);
// String descriptor index: 0 the languages, 1 the maker, 2 the product, 3 the serial number;
// empty for one there is not.
std::vector<std::uint8_t> StringDescriptor(unsigned index, const std::string& serial);
// The texts of strings 1 and 2.
extern const char kManufacturerText[];
extern const char kProductText[];

} // namespace simwire
