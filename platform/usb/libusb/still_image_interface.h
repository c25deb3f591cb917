// Which interface of a device's configuration the driver's pipes use, and its endpoints, read from
// the configuration as libusb parsed it from the device's descriptors.
#pragma once

#include <libusb.h>

namespace platform {

struct StillImageInterface {
    int number = -1; // none found
    unsigned char bulkIn = 0;
    unsigned char bulkOut = 0;
    unsigned char interrupt = 0;
};

// The still-image interface (class 6), else the first one with a bulk pipe each way; of each
// interface its first alternate setting, of each kind of endpoint the first one.
StillImageInterface ChooseStillImageInterface(const libusb_config_descriptor& config);

} // namespace platform
