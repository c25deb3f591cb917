// ChooseStillImageInterface: the first interface of the imaging class with bulk pipes both ways,
// else the first of any class with them.
#include "platform/usb/libusb/still_image_interface.h"

namespace platform {

StillImageInterface ChooseStillImageInterface(const libusb_config_descriptor& config) {
    StillImageInterface found;
    // The first pass accepts only the imaging class, the second any class. With a vendor interface
    // 0 and an imaging interface 1, both with bulk pipes each way, the result is 1. A number of 0
    // or more ends both loops.
    for (int pass = 0; pass < 2 && found.number < 0; ++pass) {
        for (int i = 0; i < config.bNumInterfaces && found.number < 0; ++i) {
            if (config.interface[i].num_altsetting < 1) {
                continue;
            }
            const libusb_interface_descriptor& setting = config.interface[i].altsetting[0];
            if (pass == 0 && setting.bInterfaceClass != LIBUSB_CLASS_IMAGE) {
                continue;
            }
            // Fresh for each interface, so endpoints of two interfaces are never combined.
            StillImageInterface candidate;
            for (int e = 0; e < setting.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& endpoint = setting.endpoint[e];
                const int type = endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK;
                const bool bIn = (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_IN) != 0;
                // Zero means not seen yet: address 0 belongs to the control endpoint, so no bulk
                // or interrupt endpoint has it.
                if (type == LIBUSB_TRANSFER_TYPE_BULK && bIn && candidate.bulkIn == 0) {
                    candidate.bulkIn = endpoint.bEndpointAddress;
                } else if (type == LIBUSB_TRANSFER_TYPE_BULK && !bIn && candidate.bulkOut == 0) {
                    candidate.bulkOut = endpoint.bEndpointAddress;
                } else if (type == LIBUSB_TRANSFER_TYPE_INTERRUPT && bIn && candidate.interrupt == 0) {
                    candidate.interrupt = endpoint.bEndpointAddress;
                }
            }
            // The interrupt endpoint is optional and stays 0 when the interface has none.
            if (candidate.bulkIn != 0 && candidate.bulkOut != 0) {
                candidate.number = setting.bInterfaceNumber;
                found = candidate;
            }
        }
    }
    // Without a match the number is still -1 and the endpoints 0, so callers check the number
    // first.
    return found;
}

} // namespace platform
