// LibusbBackend: opening and claiming the device, closing it, bulk transfers submitted and
// answered from the kept bytes, pipe resets and cancels that wait for the transfers, the
// completions, and the device gone from the bus.
#include "platform/usb/libusb/libusb_backend.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/usb/libusb/libusb_context.h"
#include "platform/usb/libusb/libusb_identity.h"
#include "platform/usb/libusb/still_image_interface.h"
#include "platform/winapi/errors.h"

namespace platform {

struct LibusbBackend::Transfer {
    LibusbBackend* backend;
    std::shared_ptr<UsbRequest> request;
    libusb_transfer* transfer;
    TransferBuffers::Buffer buffer; // a bulk-in's; a bulk-out sends the request's own bytes
    bool bCompleting = false;       // its callback runs: no longer to be cancelled
    std::size_t kept = 0;           // a bulk-in's: kept bytes in front of what the device sends now
};

namespace {

// How long a cancel, a pipe reset or a close waits for cancelled transfers to come back.
constexpr auto kCancelBound = std::chrono::seconds(5);
// A host controller ends the transfers of a device that went in the middle of them with a
// transaction error, and the kernel takes the device off the bus a moment later: after such an
// error the device is looked at this many times, this far apart, before the error counts as the
// device's own.
constexpr int kGoneLooks = 5;
constexpr auto kGoneLookPause = std::chrono::milliseconds(20);
constexpr std::size_t kDefaultPacket = 512;

std::u16string LowerInstance(const std::u16string& instanceId) {
    std::u16string instance = instanceId.substr(instanceId.rfind(u'\\') + 1);
    std::transform(instance.begin(), instance.end(), instance.begin(), LowerAscii);
    return instance;
}

// The still-image interface of the device's active configuration (else its first one).
StillImageInterface FindInterface(libusb_device* device) {
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS &&
        libusb_get_config_descriptor(device, 0, &config) != LIBUSB_SUCCESS) {
        return {};
    }
    const StillImageInterface found = ChooseStillImageInterface(*config);
    libusb_free_config_descriptor(config);
    return found;
}

// The length of a bulk-in transfer for a read of size bytes: whole packets, and room for one
// more than the read needs, so that the packet ending the device's transfer comes with it.
std::size_t WholePackets(std::size_t size, std::size_t packet) {
    return (size / packet + 1) * packet;
}

// Whether the kernel has taken the device of the handle off the bus (its open file then answers
// every request so).
bool IsGoneFromBus(libusb_device_handle* handle, int interfaceNumber) {
    for (int look = 0; look < kGoneLooks; ++look) {
        if (look > 0) {
            std::this_thread::sleep_for(kGoneLookPause);
        }
        if (libusb_kernel_driver_active(handle, interfaceNumber) == LIBUSB_ERROR_NO_DEVICE) {
            return true;
        }
    }
    return false;
}

void SayNoAccess(const std::string& node, const std::string& advice) {
    std::fprintf(stderr, "scanner at %s: no permission to open it; %s\n", node.c_str(), advice.c_str());
}

} // namespace

LibusbBackend::LibusbBackend(LibusbContext& context, UsbDeviceName name, std::string accessAdvice)
    : m_context(context), m_name(std::move(name)), m_accessAdvice(std::move(accessAdvice)) {}

LibusbBackend::~LibusbBackend() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_opens > 0) {
        m_opens = 1;
        lock.unlock();
        Close();
    }
}

void LibusbBackend::SetGoneHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_goneHandler = std::move(handler);
}

bool LibusbBackend::IsGone() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bGone;
}

DWORD LibusbBackend::Open() {
    std::lock_guard<std::mutex> opening(m_openMutex);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bGone) {
            return ERROR_FILE_NOT_FOUND;
        }
        if (m_opens > 0) {
            ++m_opens;
            return 0;
        }
    }
    const DWORD error = OpenDevice();
    if (error == 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_opens = 1;
    }
    return error;
}

DWORD LibusbBackend::OpenDevice() {
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(m_context.Get(), &list);
    if (count < 0) {
        return ERROR_FILE_NOT_FOUND;
    }
    const bool bByPort = m_name.instance.starts_with(u"port_");
    libusb_device_handle* handle = nullptr;
    libusb_device* device = nullptr;
    std::string deniedNode;
    for (ssize_t i = 0; i < count && handle == nullptr; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) != LIBUSB_SUCCESS ||
            descriptor.idVendor != m_name.vendorId || descriptor.idProduct != m_name.productId) {
            continue;
        }
        if (bByPort && PortInstance(list[i]) != m_name.instance) {
            continue;
        }
        // The kernel's record names the device without opening it (and so never another one).
        const std::optional<std::string> serial = bByPort ? std::nullopt : KernelSerialNumber(list[i]);
        if (serial.has_value() &&
            LowerInstance(std::u16string(serial->begin(), serial->end())) != m_name.instance) {
            continue;
        }
        libusb_device_handle* candidate = nullptr;
        const int opened = libusb_open(list[i], &candidate);
        if (opened == LIBUSB_ERROR_ACCESS) {
            deniedNode = UsbDeviceNodePath(list[i]);
            continue;
        }
        if (opened != LIBUSB_SUCCESS) {
            continue;
        }
        if (!bByPort && LowerInstance(UsbInstanceId(list[i], candidate)) != m_name.instance) {
            libusb_close(candidate);
            continue;
        }
        handle = candidate;
        device = list[i];
    }
    DWORD error = 0;
    StillImageInterface found;
    if (handle == nullptr) {
        error = deniedNode.empty() ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
        if (!deniedNode.empty()) {
            SayNoAccess(deniedNode, m_accessAdvice);
        }
    } else {
        int configuration = -1;
        found = FindInterface(device);
        if (libusb_get_configuration(handle, &configuration) == LIBUSB_SUCCESS && configuration == 0) {
            std::fprintf(stderr, "scanner at %s: the device has no active configuration; not using it\n",
                         UsbDeviceNodePath(device).c_str());
            error = ERROR_NOT_READY;
        } else if (found.number < 0) {
            error = ERROR_FILE_NOT_FOUND; // not a still-image device after all
        } else if (libusb_kernel_driver_active(handle, found.number) == 1) {
            // Taking the interface from its driver would break whatever uses it: leave it there.
            std::fprintf(stderr, "scanner at %s: a kernel driver holds its interface; not taking it\n",
                         UsbDeviceNodePath(device).c_str());
            error = ERROR_SHARING_VIOLATION;
        } else {
            const int claimed = libusb_claim_interface(handle, found.number);
            if (claimed == LIBUSB_ERROR_ACCESS) {
                SayNoAccess(UsbDeviceNodePath(device), m_accessAdvice);
            }
            error = Win32ErrorOfLibusb(claimed);
        }
        if (error != 0) {
            libusb_close(handle);
            handle = nullptr;
        }
    }
    if (error != 0) {
        libusb_free_device_list(list, 1);
        return error;
    }
    const int packet = libusb_get_max_packet_size(device, found.bulkIn);
    libusb_free_device_list(list, 1);
    m_context.Hold();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handle = handle;
    m_interface = found.number;
    m_bulkIn = found.bulkIn;
    m_bulkOut = found.bulkOut;
    m_interrupt = found.interrupt;
    m_inPacket = packet > 0 ? static_cast<std::size_t>(packet) : kDefaultPacket;
    m_kept.Clear();
    return 0;
}

void LibusbBackend::Close() {
    std::lock_guard<std::mutex> closing(m_openMutex);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_opens == 0 || --m_opens > 0) {
        return;
    }
    // The host has completed every request already; what is still in flight was cancelled and
    // must come back before the handle goes.
    for (Transfer* transfer : m_inFlight) {
        if (!transfer->bCompleting) {
            libusb_cancel_transfer(transfer->transfer);
        }
    }
    const bool bIdle = m_idle.wait_for(lock, kCancelBound, [this] { return m_inFlight.empty(); });
    libusb_device_handle* handle = m_handle;
    const int number = m_interface;
    m_handle = nullptr;
    m_kept.Clear();
    lock.unlock();
    if (bIdle) {
        libusb_release_interface(handle, number);
        libusb_close(handle);
    } else {
        std::fprintf(stderr, "scanner: transfers did not come back after cancel; the device stays claimed\n");
    }
    m_context.Release();
}

void LibusbBackend::Submit(const std::shared_ptr<UsbRequest>& request) {
    switch (request->Kind()) {
    case UsbRequestKind::BulkIn:
    case UsbRequestKind::BulkOut:
        SubmitBulk(request);
        return;
    case UsbRequestKind::ResetPipe:
        ResetPipe(request);
        return;
    case UsbRequestKind::CancelPipe:
        CancelPipe(request);
        return;
    }
    request->Finish(ERROR_INVALID_PARAMETER);
}

bool LibusbBackend::InFlightOn(unsigned char endpoint, bool givenUpOnly) const {
    return std::any_of(m_inFlight.begin(), m_inFlight.end(), [&](const Transfer* transfer) {
        return transfer->transfer->endpoint == endpoint && (!givenUpOnly || transfer->request->IsDone());
    });
}

void LibusbBackend::ResetPipe(const std::shared_ptr<UsbRequest>& request) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool bIn = request->Pipe() == UsbPipe::BulkIn;
    const unsigned char endpoint = bIn ? m_bulkIn : m_bulkOut;
    // Transfers given up come back by themselves; one still running keeps the pipe busy.
    m_idle.wait_for(lock, kCancelBound, [&] { return !InFlightOn(endpoint, true); });
    const bool bIdle = !InFlightOn(endpoint, false);
    libusb_device_handle* handle = m_handle;
    if (handle != nullptr && !bIdle) {
        lock.unlock();
        request->Finish(ERROR_BUSY);
        return;
    }
    if (bIn) {
        m_kept.Clear(); // what the device sent before the reset is not for the reads after it
    }
    lock.unlock();
    const int result = handle != nullptr ? libusb_clear_halt(handle, endpoint) : LIBUSB_ERROR_NO_DEVICE;
    request->Finish(Win32ErrorOfLibusb(result));
    if (result == LIBUSB_ERROR_NO_DEVICE) {
        Gone();
    }
}

void LibusbBackend::CancelPipe(const std::shared_ptr<UsbRequest>& request) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const unsigned char endpoint = request->Pipe() == UsbPipe::BulkIn ? m_bulkIn : m_bulkOut;
    for (Transfer* transfer : m_inFlight) {
        if (!transfer->bCompleting && transfer->transfer->endpoint == endpoint) {
            libusb_cancel_transfer(transfer->transfer);
        }
    }
    // Done when the kernel has given them back.
    m_idle.wait_for(lock, kCancelBound, [&] { return !InFlightOn(endpoint, true); });
    const DWORD error = m_handle != nullptr ? 0 : ERROR_DEVICE_NOT_CONNECTED;
    lock.unlock();
    request->Finish(error);
}

void LibusbBackend::AwaitAborted(const std::vector<std::shared_ptr<UsbRequest>>& requests) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait_for(lock, kCancelBound, [&] {
        return std::none_of(m_inFlight.begin(), m_inFlight.end(), [&](const Transfer* transfer) {
            return std::find(requests.begin(), requests.end(), transfer->request) != requests.end();
        });
    });
}

bool LibusbBackend::AnswerFromKept(std::unique_lock<std::mutex>& lock,
                                   const std::shared_ptr<UsbRequest>& request) {
    if (!m_kept.Answers(request->Length())) {
        return false;
    }
    bool bEnded = false;
    const std::vector<unsigned char> bytes = m_kept.Take(request->Length(), &bEnded);
    lock.unlock();
    if (!request->Receive(bytes.data(), static_cast<DWORD>(bytes.size()))) {
        // Given up meanwhile: the bytes stay first in line.
        lock.lock();
        m_kept.PutBack(bytes.data(), bytes.size(), bEnded);
    }
    return true;
}

void LibusbBackend::SubmitBulk(const std::shared_ptr<UsbRequest>& request) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_handle == nullptr || m_bGone) {
        lock.unlock();
        request->Finish(ERROR_DEVICE_NOT_CONNECTED);
        return;
    }
    const bool bIn = request->Kind() == UsbRequestKind::BulkIn;
    if (!bIn && request->OutData().size() != request->Length()) {
        lock.unlock();
        request->Finish(ERROR_INVALID_PARAMETER);
        return;
    }
    if (bIn && AnswerFromKept(lock, request)) {
        return;
    }
    auto* transfer = new Transfer{this, request, libusb_alloc_transfer(0), {}};
    std::size_t length = request->Length();
    if (bIn) {
        // The kept bytes lead; the device's next packets follow them.
        transfer->kept = m_kept.Size();
        length = WholePackets(request->Length() - transfer->kept, m_inPacket);
        transfer->buffer = m_buffers.Take(transfer->kept + length);
    }
    if (transfer->transfer == nullptr || (bIn && transfer->buffer.bytes == nullptr)) {
        libusb_free_transfer(transfer->transfer);
        delete transfer;
        lock.unlock();
        request->Finish(ERROR_NOT_ENOUGH_MEMORY);
        return;
    }
    if (transfer->kept > 0) {
        std::memcpy(transfer->buffer.bytes.get(), m_kept.Data(), transfer->kept);
        m_kept.Clear();
    }
    // The bytes of a bulk-out stay with the request, which the transfer holds until its callback;
    // libusb only reads them.
    unsigned char* bytes = bIn ? transfer->buffer.bytes.get() + transfer->kept
                               : const_cast<unsigned char*>(request->OutData().data());
    // No time-out of the transfer's own: the driver's waits end it by cancelling.
    libusb_fill_bulk_transfer(transfer->transfer, m_handle, bIn ? m_bulkIn : m_bulkOut, bytes,
                              static_cast<int>(length), &LibusbBackend::TransferCallback, transfer, 0);
    const int submitted = libusb_submit_transfer(transfer->transfer);
    if (submitted != LIBUSB_SUCCESS) {
        // Not lost: still first in line (they did not end the device's transfer, or they would
        // have answered the read).
        m_kept.Append(transfer->buffer.bytes.get(), transfer->kept, false);
        m_buffers.Give(std::move(transfer->buffer));
        libusb_free_transfer(transfer->transfer);
        delete transfer;
        lock.unlock();
        request->Finish(Win32ErrorOfLibusb(submitted));
        if (submitted == LIBUSB_ERROR_NO_DEVICE) {
            Gone();
        }
        return;
    }
    m_inFlight.push_back(transfer);
}

void LibusbBackend::Abort(const std::shared_ptr<UsbRequest>& request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Transfer* transfer : m_inFlight) {
        if (transfer->request == request && !transfer->bCompleting) {
            libusb_cancel_transfer(transfer->transfer);
        }
    }
}

void LibusbBackend::TransferCallback(libusb_transfer* transfer) {
    auto* ours = static_cast<Transfer*>(transfer->user_data);
    ours->backend->OnTransferDone(ours);
}

void LibusbBackend::OnTransferDone(Transfer* transfer) {
    const libusb_transfer& done = *transfer->transfer;
    UsbRequest& request = *transfer->request;
    const DWORD actual = static_cast<DWORD>(std::max(done.actual_length, 0));
    const bool bIn = request.Kind() == UsbRequestKind::BulkIn;
    const unsigned char* received = transfer->buffer.bytes.get();
    const std::size_t total = bIn ? transfer->kept + actual : 0;
    // A short packet (or a zero-length one) ended the device's transfer inside this one.
    const bool bEnded = done.status == LIBUSB_TRANSFER_COMPLETED && done.actual_length < done.length;
    std::size_t offered = 0;
    int interfaceNumber = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        transfer->bCompleting = true;
        interfaceNumber = m_interface;
        // A bulk-in's bytes that this read does not take go in line before the read completes:
        // a read issued the moment it completes must find them ahead of the device's next bytes.
        // What moved before a cancel stays in line too; after a failure the host resets the pipe.
        if (bIn && (done.status == LIBUSB_TRANSFER_COMPLETED || done.status == LIBUSB_TRANSFER_CANCELLED)) {
            offered =
                done.status == LIBUSB_TRANSFER_COMPLETED ? std::min<std::size_t>(total, request.Length()) : 0;
            m_kept.Append(received + offered, total - offered, bEnded);
        }
    }
    bool bGone = false;
    switch (done.status) {
    case LIBUSB_TRANSFER_COMPLETED:
        if (!bIn) {
            request.Finish(0, actual);
        } else if (!request.Receive(received, static_cast<DWORD>(offered))) {
            // Given up meanwhile: its bytes stay first in line.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_kept.PutBack(received, offered, bEnded);
        }
        break;
    case LIBUSB_TRANSFER_CANCELLED:
        request.Finish(ERROR_OPERATION_ABORTED);
        break;
    case LIBUSB_TRANSFER_NO_DEVICE:
        request.Finish(ERROR_DEVICE_NOT_CONNECTED);
        bGone = true;
        break;
    case LIBUSB_TRANSFER_ERROR:
        // Errors, then gone: an unplug in the middle of a transfer is the device going, not a fault.
        bGone = IsGoneFromBus(done.dev_handle, interfaceNumber);
        request.Finish(bGone ? ERROR_DEVICE_NOT_CONNECTED : ERROR_GEN_FAILURE);
        break;
    default: // stall, overflow (a packet larger than the endpoint's), time-out
        request.Finish(ERROR_GEN_FAILURE);
        break;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // libusb is done with the buffer once the callback runs, cancelled or not. The transfer is
        // freed only once it is off the list, which others read under the lock.
        m_buffers.Give(std::move(transfer->buffer));
        std::erase(m_inFlight, transfer);
        libusb_free_transfer(transfer->transfer);
        delete transfer;
        m_idle.notify_all();
    }
    if (bGone) {
        Gone();
    }
}

void LibusbBackend::Gone() {
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bGone) {
            return;
        }
        m_bGone = true;
        handler = m_goneHandler;
    }
    if (handler) {
        handler();
    }
}

} // namespace platform
