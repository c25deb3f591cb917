// InterfaceHolder: opening the node and claiming the interface, and letting go; and
// DropFileModeOverrideOfChildren.
#include "testing/usbbus/InterfaceHolder.h"

#include <libusb.h>
#include <linux/capability.h>
#include <sys/prctl.h>

namespace testing_usbbus {

std::unique_ptr<InterfaceHolder> InterfaceHolder::Claim(unsigned vendorId, unsigned productId) {
    libusb_context* context = nullptr;
    if (libusb_init(&context) != LIBUSB_SUCCESS) {
        return nullptr;
    }
    libusb_device_handle* handle = libusb_open_device_with_vid_pid(context, static_cast<uint16_t>(vendorId),
                                                                   static_cast<uint16_t>(productId));
    // The scanner's one interface, as the emulated bus describes it.
    if (handle == nullptr || libusb_claim_interface(handle, 0) != LIBUSB_SUCCESS) {
        if (handle != nullptr) {
            libusb_close(handle);
        }
        libusb_exit(context);
        return nullptr;
    }
    return std::unique_ptr<InterfaceHolder>(new InterfaceHolder(context, handle));
}

InterfaceHolder::~InterfaceHolder() {
    libusb_release_interface(m_handle, 0);
    libusb_close(m_handle);
    libusb_exit(m_context);
}

bool DropFileModeOverrideOfChildren() {
    // The bounding set limits what a program started as root is given.
    return ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 &&
           ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0;
}

} // namespace testing_usbbus
