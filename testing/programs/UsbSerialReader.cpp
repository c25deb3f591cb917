// Another process that opens the scanner on the (emulated) USB bus while a test holds it, as the
// bus watch does: it reads the serial number the given number of times and prints each one.
// Usage: usb_serial_reader <vendor hex> <product hex> <times>. Exits 1 when any read fails.
#include <libusb.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: usb_serial_reader <vendor hex> <product hex> <times>\n");
        return 2;
    }
    const auto vendor = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 16));
    const auto product = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 16));
    const int times = std::atoi(argv[3]);
    libusb_context* context = nullptr;
    if (libusb_init(&context) != LIBUSB_SUCCESS) {
        std::fprintf(stderr, "usb_serial_reader: libusb does not start\n");
        return 1;
    }
    libusb_device_handle* handle = libusb_open_device_with_vid_pid(context, static_cast<uint16_t>(vendor),
                                                                   static_cast<uint16_t>(product));
    int failed = handle == nullptr ? 1 : 0;
    libusb_device_descriptor descriptor{};
    if (handle != nullptr &&
        libusb_get_device_descriptor(libusb_get_device(handle), &descriptor) != LIBUSB_SUCCESS) {
        failed = 1;
    }
    for (int i = 0; i < times && failed == 0; ++i) {
        unsigned char text[128] = {};
        const int length = libusb_get_string_descriptor_ascii(handle, descriptor.iSerialNumber, text,
                                                              static_cast<int>(sizeof text - 1));
        if (length < 0) {
            std::fprintf(stderr, "usb_serial_reader: %s\n", libusb_error_name(length));
            failed = 1;
            break;
        }
        std::printf("%s\n", reinterpret_cast<const char*>(text));
    }
    if (handle != nullptr) {
        libusb_close(handle);
    }
    libusb_exit(context);
    return failed;
}
