// One device attached at a device interface path: its backend, the handles open on it with their
// access and sharing, and the requests still pending on them. The table of attached devices
// (AttachUsbBackend, backend.h) holds the nodes by path.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/usb/backend.h"
#include "platform/winapi/types.h"

namespace platform {

class UsbDeviceNode {
public:
    struct Pending {
        const void* owner; // the handle's object
        DWORD threadId;    // the thread that issued the request
        std::shared_ptr<UsbRequest> request;
    };

    UsbDeviceNode(std::u16string path, std::shared_ptr<UsbBackend> backend);

    UsbBackend& Backend() const { return *m_backend; }

    // Admits one more handle with this access and share mode: 0, ERROR_SHARING_VIOLATION when it
    // conflicts with a handle open already, ERROR_FILE_NOT_FOUND when the device has gone.
    DWORD AdmitHandle(const void* owner, bool read, bool write, DWORD shareMode);
    void ReleaseHandle(const void* owner);
    bool HasHandles() const;

    bool IsGone() const;
    // Marks the device gone and hands back every pending request.
    std::vector<std::shared_ptr<UsbRequest>> MarkGone();

    // False, and nothing kept, when the device has gone.
    bool Track(const void* owner, std::shared_ptr<UsbRequest> request);
    // Removes the pending requests that match and hands them back; finished ones are dropped.
    std::vector<std::shared_ptr<UsbRequest>> TakePending(const std::function<bool(const Pending&)>& match);

private:
    struct OpenHandle {
        const void* owner;
        bool read;
        bool write;
        DWORD shareMode;
    };

    void DropFinished();

    const std::u16string m_path;
    const std::shared_ptr<UsbBackend> m_backend;
    mutable std::mutex m_mutex;
    bool m_bGone = false;
    std::vector<OpenHandle> m_handles;
    std::vector<Pending> m_pending;
};

// The node attached at the path in this process, else the one another process of the prefix
// serves there (remote/link.h), else the device on the USB bus the path names
// (libusb_devices.h), or null. A device on the bus that the prefix's bus owner runs for
// (remote/bus_owner.h) is opened through the owner: one it does not serve yet is waited for, a few
// seconds at most, before this process takes the device itself.
std::shared_ptr<UsbDeviceNode> FindUsbDevice(std::u16string_view devicePath);

// Completes each request that is still running with the error and tells the backend to drop it.
void AbortUsbRequests(UsbBackend& backend, const std::vector<std::shared_ptr<UsbRequest>>& requests,
                      DWORD error);

} // namespace platform
