// A still-image device on the USB bus as a backend of the device file (backend.h), through libusb.
// The device is named by its ids and instance (libusb_identity.h) and found on the bus at the
// first open, by its bus and address; the first handle opens it and claims its still-image
// interface, the last one releases it. The endpoints come from the interface's descriptors.
//
// Bulk requests are asynchronous transfers without a time-out of their own: the driver waits with
// its own time-outs and cancels, and each cancel reaches the transfer. A cancel, and the close,
// return once the kernel has given the transfers back; a pipe reset (a clear-halt) is sent only
// when no transfer of its endpoint is queued, as a host controller refuses to reset an endpoint
// with transfers on it and leaves their data toggles out of step. The device's answers map to the
// device file's errors: gone is ERROR_DEVICE_NOT_CONNECTED, also when a transaction error ended
// the transfer and the device left the bus right after it (as an unplug in the middle of a
// transfer shows); a stall or any other failure is ERROR_GEN_FAILURE; a short read is a read of
// fewer bytes.
//
// The device sends in packets of the endpoint's size, and a packet that does not fit a read
// overflows it. A bulk-in read is therefore submitted in whole packets, one more than it needs to
// hold the request (so that the short or zero-length packet ending the device's transfer is taken
// with it), into the backend's own buffer; bytes beyond the request, and those a cancelled read
// had moved, are kept for the next read of the pipe, in the order the device sent them. A reset
// of the pipe, and the last close, drop them. Reads of one pipe are taken one at a time.
//
// A device whose interface another program has claimed is refused with ERROR_BUSY, one a kernel
// driver holds with ERROR_SHARING_VIOLATION (never detached from its driver), one without an
// active configuration with ERROR_NOT_READY and a line on standard error; one this user may not
// open is refused with ERROR_ACCESS_DENIED and one line on standard error naming its node and
// giving the access advice its maker passed (access_advice.h).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/usb/backend.h"
#include "platform/usb/libusb/kept_in_bytes.h"
#include "platform/usb/libusb/libusb_identity.h"
#include "platform/usb/libusb/transfer_buffers.h"

struct libusb_device_handle;

namespace platform {

class LibusbContext;

class LibusbBackend final : public UsbBackend {
public:
    // accessAdvice: what the line of an open the node's rights refuse goes on to say.
    LibusbBackend(LibusbContext& context, UsbDeviceName name, std::string accessAdvice);
    ~LibusbBackend() override;
    LibusbBackend(const LibusbBackend&) = delete;
    LibusbBackend& operator=(const LibusbBackend&) = delete;

    // Called once, from any thread, when the device is found gone (a transfer or a submission says so).
    void SetGoneHandler(std::function<void()> handler);
    bool IsGone() const;
    const UsbDeviceName& Name() const { return m_name; }

    DWORD Open() override;
    void Close() override;
    void Submit(const std::shared_ptr<UsbRequest>& request) override;
    void Abort(const std::shared_ptr<UsbRequest>& request) override;
    void AwaitAborted(const std::vector<std::shared_ptr<UsbRequest>>& requests) override;

    struct Transfer;

private:
    DWORD OpenDevice();
    void SubmitBulk(const std::shared_ptr<UsbRequest>& request);
    // Answers a bulk-in request from the kept bytes; false when the device must be read.
    bool AnswerFromKept(std::unique_lock<std::mutex>& lock, const std::shared_ptr<UsbRequest>& request);
    void ResetPipe(const std::shared_ptr<UsbRequest>& request);
    void CancelPipe(const std::shared_ptr<UsbRequest>& request);
    // Under m_mutex: a transfer of the endpoint is in flight (the host gave up its request: only
    // such a one when givenUpOnly).
    bool InFlightOn(unsigned char endpoint, bool givenUpOnly) const;
    void OnTransferDone(Transfer* transfer);
    void Gone();
    static void TransferCallback(struct libusb_transfer* transfer);

    LibusbContext& m_context;
    const UsbDeviceName m_name;
    const std::string m_accessAdvice;

    // Opens and closes, one at a time. libusb's open and close take locks that its event thread
    // holds while it completes transfers, and a completion takes m_mutex: they run under this one.
    std::mutex m_openMutex;
    mutable std::mutex m_mutex;
    std::condition_variable m_idle; // a transfer in flight has come back
    libusb_device_handle* m_handle = nullptr;
    int m_interface = -1;
    unsigned char m_bulkIn = 0;
    unsigned char m_bulkOut = 0;
    unsigned char m_interrupt = 0; // the device's event endpoint; the driver's pipes do not use it
    std::size_t m_inPacket = 512;  // the bulk-in endpoint's packet size
    KeptInBytes m_kept;            // of the bulk-in pipe
    unsigned m_opens = 0;
    bool m_bGone = false;
    std::vector<Transfer*> m_inFlight;
    TransferBuffers m_buffers;
    std::function<void()> m_goneHandler;
};

} // namespace platform
