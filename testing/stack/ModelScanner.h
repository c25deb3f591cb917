// The simulated scanner as the model's device, for the fixtures and benchmarks that plug one in:
// the model's USB ids (interfaces/ModelUsbIds.h), the interface path of its device of an
// instance, the simulator's --pid argument and the device on the emulated bus.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "interfaces/ModelUsbIds.h"
#include "platform/text/format.h"
#include "platform/text/text_helpers.h"
#include "platform/usb/installed_device_lists.h"
#include "platform/winapi/guid.h"
#include "platform/winapi/still_image.h"
#include "testing/usbbus/EmulatedUsbBus.h"

namespace test_model {

inline constexpr platform::UsbDeviceId kModelUsbIds{krn_interfaces::kModelVendorId,
                                                    krn_interfaces::kModelProductId};

// "\\?\usb#vid_vvvv&pid_pppp#<instance>#{6bdd1fc6-810f-11d0-bec7-08002be2092f}", the instance as
// given.
inline std::u16string ModelInterfacePath(std::u16string_view instance) {
    return u"\\\\?\\" +
           platform::FoldCase(platform::FormatWide(u"usb#vid_%04X&pid_%04X#", kModelUsbIds.vendorId,
                                                   kModelUsbIds.productId)) +
           std::u16string(instance) + u"#" +
           platform::FoldCase(platform::FormatGuid(GUID_DEVINTERFACE_IMAGE));
}

// "01B3": the model's product id as the simulator's --pid takes it.
inline std::string ModelPidArgument() {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(kModelUsbIds.productId));
    return text;
}

// The model's device on the emulated bus, with the bus's defaults for the rest.
inline testing_usbbus::EmulatedDevice ModelBusDevice() {
    testing_usbbus::EmulatedDevice device;
    device.vendorId = kModelUsbIds.vendorId;
    device.productId = kModelUsbIds.productId;
    return device;
}

} // namespace test_model
