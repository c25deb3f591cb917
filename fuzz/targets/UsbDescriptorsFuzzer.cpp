// What a device on the USB bus says about itself, as the libusb backend reads it: its descriptors
// (the device descriptor and a configuration, as the kernel keeps them for libusb), from which the
// still-image interface and its endpoints are chosen, and the string descriptors of its languages
// and its serial number, and the serial number as the kernel's record holds it. Each serial number
// names the device in an interface path, which must give the same ids and instance back.
//
// The input is four length-prefixed chunks: the descriptors (the device's 18 bytes, then its
// configuration), the languages' string descriptor, the serial number's string descriptor, the
// kernel's record.
//
// The configuration is laid out for the chooser as libusb lays it out: interfaces in the order
// they come, the alternate settings of an interface one after the other, endpoints in the order
// they come, at most 32 of each, every count as many as were found.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/text/format.h"
#include "platform/usb/libusb/libusb_identity.h"
#include "platform/usb/libusb/still_image_interface.h"

namespace {

constexpr std::size_t kMaxInterfaces = 32;
constexpr std::size_t kMaxEndpoints = 32;
constexpr std::size_t kDeviceDescriptorSize = 18;
constexpr std::size_t kConfigHeaderSize = 9;
constexpr std::size_t kInterfaceSize = 9;
constexpr std::size_t kEndpointSize = 7;

[[noreturn]] void Finding() {
    __builtin_trap();
}

std::uint16_t Le16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// A configuration parsed into libusb's records, which point into the vectors here.
class Configuration {
public:
    // False when the bytes hold no configuration header.
    bool Parse(std::span<const std::uint8_t> bytes) {
        if (bytes.size() < kConfigHeaderSize || bytes[0] < kConfigHeaderSize ||
            bytes[1] != LIBUSB_DT_CONFIG) {
            return false;
        }
        const std::size_t total = std::min<std::size_t>(Le16(bytes, 2), bytes.size());
        const std::size_t announced = bytes[4];
        if (total < kConfigHeaderSize || announced > kMaxInterfaces) {
            return false;
        }
        m_config.bLength = bytes[0];
        m_config.bDescriptorType = bytes[1];
        m_config.wTotalLength = static_cast<std::uint16_t>(total);
        m_config.bConfigurationValue = bytes[5];
        m_config.bmAttributes = bytes[7];
        std::span<const std::uint8_t> rest =
            bytes.subspan(bytes[0], total - std::min<std::size_t>(bytes[0], total));
        while (m_settings.size() < announced && SkipTo(rest, LIBUSB_DT_INTERFACE)) {
            ParseInterface(rest);
        }
        Link();
        return true;
    }

    const libusb_config_descriptor& Config() const { return m_config; }

private:
    // Passes over descriptors until one of the type; false when none is left.
    static bool SkipTo(std::span<const std::uint8_t>& rest, std::uint8_t type) {
        while (rest.size() >= 2 && rest[0] >= 2 && rest[0] <= rest.size()) {
            if (rest[1] == type || rest[1] == LIBUSB_DT_INTERFACE) {
                return rest[1] == type;
            }
            rest = rest.subspan(rest[0]);
        }
        return false;
    }

    // One interface: its alternate settings, each with its endpoints.
    void ParseInterface(std::span<const std::uint8_t>& rest) {
        // Too short to be an interface: libusb would refuse the configuration; passed over here, so
        // that what follows is still read.
        if (rest.size() < kInterfaceSize || rest[0] < kInterfaceSize) {
            rest = rest.subspan(rest[0]);
            return;
        }
        auto& settings = m_settings.emplace_back();
        auto& endpoints = m_endpoints.emplace_back();
        const std::uint8_t number = rest[2];
        while (rest.size() >= kInterfaceSize && rest[0] >= kInterfaceSize && rest[0] <= rest.size() &&
               rest[1] == LIBUSB_DT_INTERFACE && rest[2] == number) {
            libusb_interface_descriptor setting{};
            setting.bLength = rest[0];
            setting.bDescriptorType = rest[1];
            setting.bInterfaceNumber = rest[2];
            setting.bAlternateSetting = rest[3];
            setting.bInterfaceClass = rest[5];
            setting.bInterfaceSubClass = rest[6];
            setting.bInterfaceProtocol = rest[7];
            const std::size_t announced = std::min<std::size_t>(rest[4], kMaxEndpoints);
            rest = rest.subspan(rest[0]);
            auto& found = endpoints.emplace_back();
            while (found.size() < announced && SkipTo(rest, LIBUSB_DT_ENDPOINT) && rest[0] >= kEndpointSize) {
                libusb_endpoint_descriptor endpoint{};
                endpoint.bLength = rest[0];
                endpoint.bDescriptorType = rest[1];
                endpoint.bEndpointAddress = rest[2];
                endpoint.bmAttributes = rest[3];
                endpoint.wMaxPacketSize = Le16(rest, 4);
                endpoint.bInterval = rest[6];
                found.push_back(endpoint);
                rest = rest.subspan(rest[0]);
            }
            setting.bNumEndpoints = static_cast<std::uint8_t>(found.size());
            settings.push_back(setting);
            SkipTo(rest, LIBUSB_DT_INTERFACE);
        }
    }

    // The records' pointers, once every vector has its final size.
    void Link() {
        m_interfaces.resize(m_settings.size());
        for (std::size_t i = 0; i < m_settings.size(); ++i) {
            for (std::size_t s = 0; s < m_settings[i].size(); ++s) {
                m_settings[i][s].endpoint = m_endpoints[i][s].empty() ? nullptr : m_endpoints[i][s].data();
            }
            m_interfaces[i].altsetting = m_settings[i].empty() ? nullptr : m_settings[i].data();
            m_interfaces[i].num_altsetting = static_cast<int>(m_settings[i].size());
        }
        m_config.bNumInterfaces = static_cast<std::uint8_t>(m_interfaces.size());
        m_config.interface = m_interfaces.empty() ? nullptr : m_interfaces.data();
    }

    libusb_config_descriptor m_config{};
    std::vector<libusb_interface> m_interfaces;
    std::vector<std::vector<libusb_interface_descriptor>> m_settings;
    std::vector<std::vector<std::vector<libusb_endpoint_descriptor>>> m_endpoints;
};

void CheckChoice(const libusb_config_descriptor& config) {
    const platform::StillImageInterface chosen = platform::ChooseStillImageInterface(config);
    if (chosen.number < 0) {
        return;
    }
    if ((chosen.bulkIn & LIBUSB_ENDPOINT_IN) == 0 || chosen.bulkOut == 0 ||
        (chosen.bulkOut & LIBUSB_ENDPOINT_IN) != 0 ||
        (chosen.interrupt != 0 && (chosen.interrupt & LIBUSB_ENDPOINT_IN) == 0)) {
        Finding();
    }
}

// A serial number names the device in an interface path, which gives the ids and the serial
// number (in lower case) back.
void CheckNames(WORD vendor, WORD product, const std::string& serial) {
    if (serial.empty()) {
        return;
    }
    const std::u16string instance(serial.begin(), serial.end());
    const std::u16string path = platform::FormatWide(u"\\\\?\\usb#vid_%04x&pid_%04x#", vendor, product) +
                                instance + u"#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
    const std::optional<platform::UsbDeviceName> name = platform::ParseUsbInterfacePath(path);
    std::u16string lower = instance;
    for (char16_t& c : lower) {
        c = platform::LowerAscii(c);
    }
    if (!name.has_value() || name->vendorId != vendor || name->productId != product ||
        name->instance != lower) {
        Finding();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const auto descriptors = input.Chunk();
    const auto languages = input.Chunk();
    const auto serialDescriptor = input.Chunk();
    const auto kernelRecord = input.Chunk();

    WORD vendor = 0;
    WORD product = 0;
    if (descriptors.size() >= kDeviceDescriptorSize && descriptors[1] == LIBUSB_DT_DEVICE) {
        vendor = Le16(descriptors, 8);
        product = Le16(descriptors, 10);
        Configuration configuration;
        if (configuration.Parse(descriptors.subspan(kDeviceDescriptorSize))) {
            CheckChoice(configuration.Config());
        }
    }

    if (platform::FirstStringLanguage(languages).has_value()) {
        const std::string serial = platform::SerialOfStringDescriptor(serialDescriptor);
        if (serial.size() > 127) {
            Finding();
        }
        CheckNames(vendor, product, serial);
    }
    const std::optional<std::string> kernelSerial =
        platform::SerialOfKernelRecord(std::string(kernelRecord.begin(), kernelRecord.end()));
    if (kernelSerial.has_value()) {
        CheckNames(vendor, product, *kernelSerial);
    }
    return 0;
}
