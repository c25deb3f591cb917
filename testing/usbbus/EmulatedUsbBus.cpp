// EmulatedUsbBus: the usbfs ioctls answered on the bus's loop thread (capabilities, claims, the
// kernel driver, clear-halt, URBs submitted, reaped and discarded, control transfers), the
// device's answers pumped into the URBs, plugging and unplugging, and the faults a test sets.
#include "testing/usbbus/EmulatedUsbBus.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/kernel32/sync/events.h"
#include "platform/text/unicode.h"
#include "platform/usb/installed_device_lists.h"
#include "platform/winapi/errors.h"
#include "testing/usbbus/BulkInPipe.h"

namespace testing_usbbus {
namespace {

// The list a plugged device is named by, as if a driver for it were installed.
constexpr char kDeviceListName[] = "emulated-bus";
constexpr guint8 kBulkIn = 0x85;
constexpr guint8 kBulkOut = 0x04;
// What an xHCI host announces, less what the emulation has no ioctl for (mapping, dropping
// privileges, connection details, suspend). Scatter-gather lets libusb send a bulk transfer as
// one URB; bulk continuation is not announced, as an xHCI host does not.
constexpr guint32 kCapabilities = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                  USBDEVFS_CAP_BULK_SCATTER_GATHER | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
// How long the host controller takes to give a discarded URB back (it stops the endpoint first).
constexpr guint kGiveBackMs = 20;

std::vector<guint8> Descriptors(const EmulatedDevice& device) {
    const auto lo = [](unsigned value) { return static_cast<guint8>(value & 0xFF); };
    const auto hi = [](unsigned value) { return static_cast<guint8>(value >> 8); };
    const unsigned packet = static_cast<unsigned>(kBulkPacketSize);
    std::vector<guint8> bytes = {
        18, 1, 0x00, 0x02, 0, 0, 0, 64, lo(device.vendorId), hi(device.vendorId), lo(device.productId),
        hi(device.productId), 0x00, 0x01, 0, 0, static_cast<guint8>(device.serial.empty() ? 0 : 3), 1,
        // configuration: one interface of the still-image class with bulk in, bulk out, interrupt in
        9, 2, 39, 0, 1, 1, 0, 0xC0, 50, 9, 4, 0, 0, 3, 6, 1, 1, 0,
        // endpoints, deliberately not in the order the pipes are numbered
        7, 5, 0x83, 3, 8, 0, 16, 7, 5, kBulkOut, 2, lo(packet), hi(packet), 0, 7, 5, kBulkIn, 2, lo(packet),
        hi(packet), 0};
    return bytes;
}

} // namespace

// A URB the host submitted, kept until it is reaped (a member of the bus's state, so not in the
// file's anonymous namespace). URBs belong to the open file they were submitted on, as usbfs keeps
// them: another process that opens the device (the bus watch reading a serial) reaps only its own,
// and a URB's addresses mean nothing in any other process.
struct Urb {
    unsigned long id = 0;
    UMockdevIoctlClient* client = nullptr; // the connection of the open file, referenced
    UMockdevIoctlData* urb = nullptr;      // the host's struct usbdevfs_urb
    UMockdevIoctlData* buffer = nullptr;   // its data
    guint8 endpoint = 0;
    bool bControl = false;
    std::shared_ptr<platform::UsbRequest> request; // a bulk-out's, at the device
    std::size_t actual = 0;
    int status = 1;           // > 0 while queued
    bool bGivingBack = false; // discarded: the host controller gives it back in a moment
    bool bHeld = false;       // a bulk-out the device does not take (it NAKs every packet)
};

struct EmulatedUsbBus::State {
    UMockdevTestbed* testbed = nullptr;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;

    mutable std::mutex mutex;
    EmulatedDevice device;
    std::string syspath;
    std::shared_ptr<platform::UsbBackend> backend;
    UMockdevIoctlBase* handler = nullptr;
    bool bPlugged = false;
    Fault nextInFault = Fault::None;
    int outsBeforeHold = -1; // bulk-out URBs to pass before the one held; -1: none held
    bool bClaimedElsewhere = false;
    bool bKernelDriver = false;
    unsigned controlFailures = 0;
    unsigned transfers = 0;
    unsigned controlTransfers = 0;
    unsigned refusedResets = 0;
    std::size_t inBytesMoved = 0;
    unsigned long nextUrbId = 1;
    unsigned long plugs = 0; // devices plugged in so far: a late node is made for its own plug only
    std::deque<Urb> urbs;    // submitted, in order, until reaped
    // The open file that claimed the interface, referenced; null while nobody has.
    UMockdevIoctlClient* claimHolder = nullptr;

    // The bulk endpoints: a stall stays until a clear-halt.
    struct Endpoint {
        bool bHalted = false;
    };
    Endpoint in;
    Endpoint out;
    BulkInPipe pipe{kBulkPacketSize};
    // The bus's one read of the device's bulk-in pipe, while the pipe needs more of the device.
    std::shared_ptr<platform::UsbRequest> deviceRead;
    std::vector<BYTE> deviceReadBytes;
    std::size_t deviceReadAsked = 0;

    // Set by the device's completions; the loop then moves them into their URBs.
    std::shared_ptr<platform::Event> completed;
    // The device node is a pipe of one page that the host polls, as it polls usbfs: writable only
    // while a URB can be reaped. A plain file polls ready for ever, and the host's event thread
    // would spin on reaping, starving every other ioctl of the process of umockdev's one lock.
    int readiness = -1;
    bool bReadable = true; // the pipe is empty, so the node polls writable

    // Calls for the loop thread, in the order they were invoked there.
    struct LoopJob {
        const std::function<void()>* call = nullptr;
        std::mutex mutex;
        std::condition_variable done;
        bool bDone = false;
    };
    std::mutex loopMutex;
    std::deque<LoopJob*> loopJobs;

    std::string DevNode() const {
        char node[64];
        std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03u", device.address);
        return node;
    }

    // On the loop thread: one ioctl of the host.
    gboolean Handle(UMockdevIoctlClient* client);
    void Capabilities(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void Claim(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void ReleaseClaim(UMockdevIoctlClient* client);
    void GetDriver(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void ClearHalt(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void SubmitControl(UMockdevIoctlClient* client, UMockdevIoctlData* urbData, UMockdevIoctlData* buffer);
    void Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void GiveBack(unsigned long id);
    // True when the file holds the interface, or took it now that nobody did: usbfs claims it
    // for a file that uses it without having claimed it.
    bool HoldsInterface(UMockdevIoctlClient* client);
    Urb& Append(UMockdevIoctlClient* client, Urb entry);
    static void Release(Urb& entry);
    // Ends a queued URB with this status and what it moved so far.
    static void Finish(Urb& entry, int status);
    // Drops the URBs and the claim of files that were closed (a process that ended): the device
    // gives up their requests, as usbfs does when a file is closed.
    void DropClosed();
    std::vector<guint8> ControlAnswer(const guint8* setup, int length) const;
    // The handler of the last device, kept after its unplug until the host has reaped what it had.
    void DropHandler();
    // Takes in the device's answers and moves the bulk-in pipe's packets into the URBs waiting.
    void Settle();
    void Pump();
    void AbortDeviceRead();
    // Makes the node poll writable exactly while a URB can be reaped (or the device is gone).
    void ShowReadiness();
    // The node as a pipe, not ready; false when it cannot be made.
    bool MakeReadinessNode();
};

namespace {

gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
    return static_cast<EmulatedUsbBus::State*>(data)->Handle(client);
}

// The device completed requests: their answers go into their URBs.
gboolean OnCompleted(gint, GIOCondition, gpointer data) {
    auto* state = static_cast<EmulatedUsbBus::State*>(data);
    std::lock_guard<std::mutex> lock(state->mutex);
    state->completed->Reset();
    state->Settle();
    state->ShowReadiness();
    return G_SOURCE_CONTINUE;
}

struct GiveBackCall {
    EmulatedUsbBus::State* state;
    unsigned long id;
};

gboolean OnGiveBack(gpointer data) {
    auto* call = static_cast<GiveBackCall*>(data);
    std::lock_guard<std::mutex> lock(call->state->mutex);
    call->state->GiveBack(call->id);
    return G_SOURCE_REMOVE;
}

struct NodeCall {
    EmulatedUsbBus::State* state;
    unsigned long plug;
};

gboolean OnNodeDue(gpointer data) {
    auto* call = static_cast<NodeCall*>(data);
    std::lock_guard<std::mutex> lock(call->state->mutex);
    if (call->state->bPlugged && call->state->plugs == call->plug && !call->state->MakeReadinessNode()) {
        std::fprintf(stderr, "emulated bus: the device node cannot be made a pipe: %s\n",
                     std::strerror(errno));
    }
    return G_SOURCE_REMOVE;
}

int StatusOf(DWORD error) {
    switch (error) {
    case 0:
        return 0;
    case ERROR_DEVICE_NOT_CONNECTED:
        return -ENODEV;
    case ERROR_OPERATION_ABORTED:
        return -ENOENT;
    default:
        return -EPROTO;
    }
}

// The unsigned int an ioctl's argument points to; false when it cannot be read.
bool ReadArgument(UMockdevIoctlData* arg, unsigned* value) {
    GError* error = nullptr;
    UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned), &error);
    if (data == nullptr) {
        g_clear_error(&error);
        return false;
    }
    std::memcpy(value, data->data, sizeof(unsigned));
    return true;
}

} // namespace

gboolean EmulatedUsbBus::State::Handle(UMockdevIoctlClient* client) {
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    std::unique_lock<std::mutex> lock(mutex);
    DropClosed();
    if (!bPlugged) {
        // Gone: what was in flight is still reaped, with its status, then every call fails.
        if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
            Reap(client, arg);
        } else {
            umockdev_ioctl_client_complete(client, -1, ENODEV);
        }
        return TRUE;
    }
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES:
        Capabilities(client, arg);
        return TRUE;
    case USBDEVFS_CLAIMINTERFACE:
        Claim(client, arg);
        return TRUE;
    case USBDEVFS_RELEASEINTERFACE:
        ReleaseClaim(client);
        return TRUE;
    case USBDEVFS_CLEAR_HALT:
        ClearHalt(client, arg);
        return TRUE;
    case USBDEVFS_GETDRIVER:
        GetDriver(client, arg);
        return TRUE;
    case USBDEVFS_SUBMITURB:
        Submit(client, arg);
        return TRUE;
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY:
        Reap(client, arg);
        return TRUE;
    case USBDEVFS_DISCARDURB:
        Discard(client, arg);
        return TRUE;
    default:
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return TRUE;
    }
}

void EmulatedUsbBus::State::Capabilities(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    GError* error = nullptr;
    UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(guint32), &error);
    if (caps == nullptr) {
        g_clear_error(&error);
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    std::memcpy(caps->data, &kCapabilities, sizeof kCapabilities);
    umockdev_ioctl_client_complete(client, 0, 0);
}

bool EmulatedUsbBus::State::HoldsInterface(UMockdevIoctlClient* client) {
    if (claimHolder == nullptr) {
        claimHolder = static_cast<UMockdevIoctlClient*>(g_object_ref(client));
    }
    return claimHolder == client;
}

void EmulatedUsbBus::State::Claim(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    unsigned number = 0;
    if (!ReadArgument(arg, &number)) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    // Without an active configuration there is no interface to claim.
    if (!device.configured || number != 0) {
        umockdev_ioctl_client_complete(client, -1, ENOENT);
        return;
    }
    const bool bHeld = !bClaimedElsewhere && HoldsInterface(client);
    umockdev_ioctl_client_complete(client, bHeld ? 0 : -1, bHeld ? 0 : EBUSY);
}

void EmulatedUsbBus::State::ReleaseClaim(UMockdevIoctlClient* client) {
    if (claimHolder != client) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return;
    }
    g_object_unref(claimHolder);
    claimHolder = nullptr;
    umockdev_ioctl_client_complete(client, 0, 0);
}

void EmulatedUsbBus::State::GetDriver(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    // An interface another open file claimed is bound to usbfs itself.
    const char* driver = bKernelDriver ? "usblp" : claimHolder != nullptr ? "usbfs" : nullptr;
    if (driver == nullptr) {
        umockdev_ioctl_client_complete(client, -1, ENODATA);
        return;
    }
    GError* error = nullptr;
    UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, sizeof(struct usbdevfs_getdriver), &error);
    if (data == nullptr) {
        g_clear_error(&error);
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    auto* record = reinterpret_cast<usbdevfs_getdriver*>(data->data);
    std::snprintf(record->driver, sizeof record->driver, "%s", driver);
    umockdev_ioctl_client_complete(client, 0, 0);
}

void EmulatedUsbBus::State::ClearHalt(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    unsigned address = 0;
    if (!ReadArgument(arg, &address)) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    if (address != kBulkIn && address != kBulkOut) {
        umockdev_ioctl_client_complete(client, -1, ENOENT);
        return;
    }
    if (!HoldsInterface(client)) {
        umockdev_ioctl_client_complete(client, -1, EBUSY);
        return;
    }
    const bool bIn = address == kBulkIn;
    Endpoint& endpoint = bIn ? in : out;
    // The request reaches the device whatever the host then does with its own end: the device
    // clears its halt and abandons what it was sending.
    endpoint.bHalted = false;
    if (bIn) {
        pipe.Clear();
    }
    auto reset = std::make_shared<platform::UsbRequest>(
        platform::UsbRequestKind::ResetPipe, bIn ? platform::UsbPipe::BulkIn : platform::UsbPipe::BulkOut,
        nullptr, nullptr, 0, nullptr, nullptr);
    backend->Submit(reset);
    if (reset->Finish(0)) {
        backend->Abort(reset); // a device slow to answer: the host does not wait for it here
    }
    // The host resets its end of the endpoint only when no transfer of it is queued; otherwise it
    // refuses, says so, and the clear-halt succeeds all the same.
    const bool bQueued = std::any_of(urbs.begin(), urbs.end(), [&](const Urb& entry) {
        return !entry.bControl && entry.endpoint == address && entry.status > 0;
    });
    if (bQueued) {
        ++refusedResets;
        std::fprintf(stderr, "emulated bus: endpoint %02x not empty, its reset refused\n", address);
    }
    umockdev_ioctl_client_complete(client, 0, 0);
    Pump();
    ShowReadiness();
}

void EmulatedUsbBus::State::Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    GError* error = nullptr;
    UMockdevIoctlData* urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), &error);
    if (urbData == nullptr) {
        g_clear_error(&error);
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
    UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer),
                                                            static_cast<gsize>(urb->buffer_length), &error);
    if (buffer == nullptr ||
        (urb->type != USBDEVFS_URB_TYPE_BULK && urb->type != USBDEVFS_URB_TYPE_CONTROL)) {
        g_clear_error(&error);
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return;
    }
    if (urb->type == USBDEVFS_URB_TYPE_CONTROL) {
        SubmitControl(client, urbData, buffer);
        return;
    }
    if (urb->endpoint != kBulkIn && urb->endpoint != kBulkOut) {
        umockdev_ioctl_client_complete(client, -1, ENOENT);
        return;
    }
    if (!HoldsInterface(client)) {
        umockdev_ioctl_client_complete(client, -1, EBUSY);
        return;
    }
    const bool bIn = urb->endpoint == kBulkIn;
    Urb entry;
    entry.urb = umockdev_ioctl_data_ref(urbData);
    entry.buffer = umockdev_ioctl_data_ref(buffer);
    entry.endpoint = urb->endpoint;
    ++transfers;
    if (bIn) {
        Append(client, std::move(entry));
        umockdev_ioctl_client_complete(client, 0, 0);
        const Fault fault = nextInFault;
        nextInFault = Fault::None;
        if (fault == Fault::Stall) {
            in.bHalted = true;
        } else if (fault == Fault::Short) {
            pipe.CutNext();
        } else if (fault == Fault::Babble) {
            pipe.BabbleNext();
        } else if (fault == Fault::Error) {
            Finish(urbs.back(), -EPROTO);
            ShowReadiness();
            return;
        }
        Pump();
        ShowReadiness();
        return;
    }
    const DWORD length = static_cast<DWORD>(urb->buffer_length);
    entry.request =
        std::make_shared<platform::UsbRequest>(platform::UsbRequestKind::BulkOut, platform::UsbPipe::BulkOut,
                                               nullptr, buffer->data, length, nullptr, completed);
    std::shared_ptr<platform::UsbRequest> request = entry.request;
    Urb& appended = Append(client, std::move(entry));
    umockdev_ioctl_client_complete(client, 0, 0);
    if (out.bHalted) {
        request->Finish(ERROR_GEN_FAILURE);
        Finish(appended, -EPIPE);
        ShowReadiness();
        return;
    }
    if (outsBeforeHold >= 0 && outsBeforeHold-- == 0) {
        appended.bHeld = true;
        return;
    }
    // The device answers in its own time; a scanner may complete it at once, even here.
    backend->Submit(request);
    Settle();
    ShowReadiness();
}

void EmulatedUsbBus::State::SubmitControl(UMockdevIoctlClient* client, UMockdevIoctlData* urbData,
                                          UMockdevIoctlData* buffer) {
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
    ++controlTransfers;
    // The setup packet leads the buffer; the answer follows it.
    std::vector<guint8> answer = ControlAnswer(buffer->data, buffer->data_len);
    int status = answer.empty() ? -EPIPE : 0;
    if (controlFailures > 0) {
        --controlFailures;
        answer.clear();
        status = -EPROTO;
    }
    const std::size_t room = buffer->data_len > 8 ? static_cast<std::size_t>(buffer->data_len) - 8 : 0;
    const std::size_t size = std::min(answer.size(), room);
    std::memcpy(buffer->data + 8, answer.data(), size);
    urb->actual_length = static_cast<int>(size);
    urb->status = status;
    Urb entry;
    entry.urb = umockdev_ioctl_data_ref(urbData);
    entry.buffer = umockdev_ioctl_data_ref(buffer);
    entry.bControl = true;
    entry.status = status;
    entry.actual = size;
    Append(client, std::move(entry));
    umockdev_ioctl_client_complete(client, 0, 0);
    ShowReadiness();
}

void EmulatedUsbBus::State::Finish(Urb& entry, int status) {
    auto* urb = reinterpret_cast<usbdevfs_urb*>(entry.urb->data);
    entry.status = status;
    urb->status = status;
    urb->actual_length = static_cast<int>(entry.actual);
}

void EmulatedUsbBus::State::Settle() {
    if (deviceRead != nullptr && deviceRead->IsDone()) {
        const std::shared_ptr<platform::UsbRequest> read = std::move(deviceRead);
        deviceRead.reset();
        if (read->Error() == 0) {
            pipe.Received(deviceReadBytes.data(), read->BytesTransferred(), deviceReadAsked);
        } else if (read->Error() != ERROR_OPERATION_ABORTED) {
            // The device failed the read: the URB that waited for it fails with it.
            for (Urb& entry : urbs) {
                if (!entry.bControl && entry.endpoint == kBulkIn && entry.status > 0 && !entry.bGivingBack) {
                    Finish(entry, StatusOf(read->Error()));
                    break;
                }
            }
        }
    }
    for (Urb& entry : urbs) {
        if (entry.status > 0 && entry.request != nullptr && entry.request->IsDone() && !entry.bGivingBack) {
            entry.actual = entry.request->BytesTransferred();
            Finish(entry, StatusOf(entry.request->Error()));
        }
    }
    Pump();
}

void EmulatedUsbBus::State::Pump() {
    if (!bPlugged) {
        return;
    }
    // The bulk-in URBs take the pipe's packets in the order they were submitted.
    Urb* waiting = nullptr;
    for (Urb& entry : urbs) {
        if (entry.bControl || entry.endpoint != kBulkIn || entry.status <= 0 || entry.bGivingBack) {
            continue;
        }
        if (in.bHalted) {
            Finish(entry, -EPIPE);
            continue;
        }
        auto* urb = reinterpret_cast<usbdevfs_urb*>(entry.urb->data);
        const std::size_t length = static_cast<std::size_t>(urb->buffer_length);
        std::size_t moved = 0;
        const BulkInPipe::Outcome outcome =
            pipe.Move(entry.buffer->data + entry.actual, length - entry.actual, &moved);
        entry.actual += moved;
        inBytesMoved += moved;
        if (outcome == BulkInPipe::Outcome::Complete) {
            Finish(entry, 0);
        } else if (outcome == BulkInPipe::Outcome::Overflow) {
            Finish(entry, -EOVERFLOW);
        } else {
            waiting = &entry;
            break;
        }
    }
    if (waiting == nullptr) {
        // Nobody waits for the device: what it has not sent yet stays with it.
        AbortDeviceRead();
        return;
    }
    if (deviceRead != nullptr || !pipe.NeedsDevice()) {
        return;
    }
    auto* urb = reinterpret_cast<usbdevfs_urb*>(waiting->urb->data);
    deviceReadAsked = pipe.ReadSizeFor(static_cast<std::size_t>(urb->buffer_length) - waiting->actual);
    if (deviceReadBytes.size() < deviceReadAsked) {
        deviceReadBytes.resize(deviceReadAsked);
    }
    deviceRead = std::make_shared<platform::UsbRequest>(
        platform::UsbRequestKind::BulkIn, platform::UsbPipe::BulkIn, deviceReadBytes.data(), nullptr,
        static_cast<DWORD>(deviceReadAsked), nullptr, completed);
    const std::shared_ptr<platform::UsbRequest> read = deviceRead;
    backend->Submit(read);
    if (read->IsDone()) {
        Settle(); // answered at once: it goes on at once
    }
}

void EmulatedUsbBus::State::AbortDeviceRead() {
    if (deviceRead == nullptr) {
        return;
    }
    if (deviceRead->Finish(ERROR_OPERATION_ABORTED)) {
        backend->Abort(deviceRead);
        deviceRead.reset();
        return;
    }
    Settle(); // it came just now: its bytes are on the pipe
}

void EmulatedUsbBus::State::ShowReadiness() {
    bool bReady = !bPlugged;
    for (const Urb& entry : urbs) {
        bReady = bReady || entry.status <= 0;
    }
    if (readiness < 0 || bReady == bReadable) {
        return;
    }
    BYTE byte = 0;
    const ssize_t moved = bReady ? ::read(readiness, &byte, 1) : ::write(readiness, &byte, 1);
    if (moved == 1) {
        bReadable = bReady;
    }
}

bool EmulatedUsbBus::State::MakeReadinessNode() {
    gchar* root = umockdev_testbed_get_root_dir(testbed);
    const std::string node = std::string(root) + DevNode();
    g_free(root);
    // Made aside and renamed into place with its rights: a watch that finds the node must never
    // see it open to all for a moment before its mode is set.
    const std::string aside = node + ".new";
    gchar* folder = g_path_get_dirname(node.c_str());
    const int made = g_mkdir_with_parents(folder, 0755);
    g_free(folder);
    if (made != 0) {
        return false;
    }
    ::unlink(aside.c_str());
    if (::mkfifo(aside.c_str(), 0666) != 0) {
        return false;
    }
    readiness = ::open(aside.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (readiness < 0) {
        ::unlink(aside.c_str());
        return false;
    }
    // One page: the pipe is full, and the node not writable, with one byte in it. Nothing can be
    // reaped from a device just plugged in.
    ::fcntl(readiness, F_SETPIPE_SZ, 4096);
    const BYTE byte = 0;
    bReadable = ::write(readiness, &byte, 1) != 1;
    if (::chmod(aside.c_str(), device.nodeMode) != 0 || ::rename(aside.c_str(), node.c_str()) != 0) {
        ::unlink(aside.c_str());
        return false;
    }
    return true;
}

void EmulatedUsbBus::State::Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    // The device's answers may come later (a scanner that has no data yet): the host reaps again.
    Settle();
    const auto ready = std::find_if(urbs.begin(), urbs.end(), [&](const Urb& entry) {
        return entry.client == client && entry.status <= 0;
    });
    if (ready == urbs.end()) {
        ShowReadiness();
        umockdev_ioctl_client_complete(client, -1, bPlugged ? EAGAIN : ENODEV);
        return;
    }
    GError* error = nullptr;
    UMockdevIoctlData* pointer = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), &error);
    if (pointer == nullptr) {
        g_clear_error(&error);
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    Urb entry = std::move(*ready);
    urbs.erase(ready);
    umockdev_ioctl_data_set_ptr(pointer, 0, entry.urb);
    umockdev_ioctl_client_complete(client, 0, 0);
    Release(entry);
    ShowReadiness();
}

Urb& EmulatedUsbBus::State::Append(UMockdevIoctlClient* client, Urb entry) {
    entry.client = static_cast<UMockdevIoctlClient*>(g_object_ref(client));
    entry.id = nextUrbId++;
    urbs.push_back(std::move(entry));
    return urbs.back();
}

void EmulatedUsbBus::State::Release(Urb& entry) {
    umockdev_ioctl_data_unref(entry.buffer);
    umockdev_ioctl_data_unref(entry.urb);
    g_object_unref(entry.client);
    entry = Urb{};
}

void EmulatedUsbBus::State::DropClosed() {
    if (claimHolder != nullptr && !umockdev_ioctl_client_get_connected(claimHolder)) {
        g_object_unref(claimHolder); // usbfs releases what a closed file claimed
        claimHolder = nullptr;
    }
    bool bDropped = false;
    for (auto it = urbs.begin(); it != urbs.end();) {
        if (umockdev_ioctl_client_get_connected(it->client)) {
            ++it;
            continue;
        }
        if (it->status > 0 && it->request != nullptr && it->request->Finish(ERROR_OPERATION_ABORTED)) {
            backend->Abort(it->request);
        }
        Release(*it);
        it = urbs.erase(it);
        bDropped = true;
    }
    if (bDropped) {
        Pump();
        ShowReadiness();
    }
}

void EmulatedUsbBus::State::Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    // The argument is the URB's own address in the host.
    gulong address = 0;
    std::memcpy(&address, arg->data,
                std::min<std::size_t>(sizeof address, static_cast<std::size_t>(arg->data_len)));
    const auto found = std::find_if(urbs.begin(), urbs.end(), [&](const Urb& entry) {
        return entry.client == client && entry.urb->client_addr == address && entry.status > 0 &&
               !entry.bGivingBack;
    });
    if (found == urbs.end()) {
        umockdev_ioctl_client_complete(client, -1, EINVAL); // done already: it is reaped as it ended
        return;
    }
    found->bGivingBack = true;
    if (found->request != nullptr && found->request->Finish(ERROR_OPERATION_ABORTED) && !found->bHeld) {
        backend->Abort(found->request);
    }
    if (found->endpoint == kBulkIn) {
        pipe.Resume(); // a device that paused inside a transfer has the rest ready by now
    }
    // Unlinking is asynchronous: the host controller stops the endpoint, then gives the URB back.
    GSource* source = g_timeout_source_new(kGiveBackMs);
    g_source_set_callback(source, OnGiveBack, new GiveBackCall{this, found->id},
                          [](gpointer data) { delete static_cast<GiveBackCall*>(data); });
    g_source_attach(source, context);
    g_source_unref(source);
    umockdev_ioctl_client_complete(client, 0, 0);
    Pump();
    ShowReadiness();
}

void EmulatedUsbBus::State::GiveBack(unsigned long id) {
    for (Urb& entry : urbs) {
        if (entry.id == id && entry.bGivingBack) {
            entry.bGivingBack = false;
            Finish(entry, -ENOENT);
            ShowReadiness();
            return;
        }
    }
}

void EmulatedUsbBus::State::DropHandler() {
    for (Urb& entry : urbs) {
        Release(entry);
    }
    urbs.clear();
    if (claimHolder != nullptr) {
        g_object_unref(claimHolder);
        claimHolder = nullptr;
    }
    AbortDeviceRead();
    deviceRead.reset();
    pipe.Clear();
    in = Endpoint{};
    out = Endpoint{};
    if (readiness >= 0) {
        ::close(readiness);
        readiness = -1;
    }
    if (handler != nullptr) {
        GError* error = nullptr;
        umockdev_testbed_detach_ioctl(testbed, DevNode().c_str(), &error);
        g_clear_error(&error);
        g_object_unref(handler);
        handler = nullptr;
    }
    backend.reset();
}

std::vector<guint8> EmulatedUsbBus::State::ControlAnswer(const guint8* setup, int length) const {
    // Only string descriptors are asked for: the languages, and the serial number (index 3).
    std::vector<guint8> answer;
    if (length < 8 || setup[0] != 0x80 || setup[1] != 6 || setup[3] != 3) {
        return answer;
    }
    if (setup[2] == 0) {
        answer = {4, 3, 0x09, 0x04};
    } else if (setup[2] == 3 && !device.serial.empty()) {
        answer = {static_cast<guint8>(2 + 2 * device.serial.size()), 3};
        for (char c : device.serial) {
            answer.push_back(static_cast<guint8>(c));
            answer.push_back(0);
        }
    }
    return answer;
}

EmulatedUsbBus* EmulatedUsbBus::Instance() {
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload == nullptr || std::strstr(preload, "umockdev-preload") == nullptr) {
        return nullptr;
    }
    static EmulatedUsbBus* bus = new EmulatedUsbBus; // lives as long as the process
    return bus;
}

namespace {

// The test bed's folder and the process that made it. The bus lives as long as the process, so
// the test bed is never finalized (which would remove its folder): the folder goes when the
// process exits, after the main removed its prefix and so ended the programs that use the bus.
std::string g_testbedFolder;
pid_t g_testbedMaker = 0;

void RemoveTestbedFolder() {
    if (::getpid() != g_testbedMaker || g_testbedFolder.empty()) {
        return; // a child made by fork leaves its parent's bus alone
    }
    std::error_code ec;
    std::filesystem::remove_all(g_testbedFolder, ec);
    if (ec) {
        std::fprintf(stderr, "emulated USB bus: cannot remove %s: %s\n", g_testbedFolder.c_str(),
                     ec.message().c_str());
    }
}

} // namespace

EmulatedUsbBus::EmulatedUsbBus() : m_state(std::make_shared<State>()) {
    State& state = *m_state;
    state.testbed = umockdev_testbed_new();
    gchar* root = umockdev_testbed_get_root_dir(state.testbed);
    g_testbedFolder = root;
    g_free(root);
    g_testbedMaker = ::getpid();
    std::atexit(RemoveTestbedFolder);
    state.context = g_main_context_new();
    state.loop = g_main_loop_new(state.context, FALSE);
    // The device completes requests on threads of its own: the loop moves each answer into its URB.
    state.completed = platform::MakeManualResetEvent();
    if (state.completed != nullptr) {
        GSource* source = g_unix_fd_source_new(state.completed->WaitDescriptor(), G_IO_IN);
        g_source_set_callback(source, G_SOURCE_FUNC(OnCompleted), &state, nullptr);
        g_source_attach(source, state.context);
        g_source_unref(source);
    }
    state.thread = std::thread([&state] {
        g_main_context_push_thread_default(state.context);
        g_main_loop_run(state.loop);
        g_main_context_pop_thread_default(state.context);
    });
    state.thread.detach();
}

namespace {

// Runs the call on the bus's loop thread and waits for it: the ioctl handler belongs to that thread.
// The job goes over through the state's own queue as well as through glib's, whose locks the
// thread checker does not see. A loop that does not run it within the bound is stuck: the test
// cannot go on.
void OnLoop(EmulatedUsbBus::State& state, const std::function<void()>& call) {
    EmulatedUsbBus::State::LoopJob job;
    job.call = &call;
    {
        std::lock_guard<std::mutex> lock(state.loopMutex);
        state.loopJobs.push_back(&job);
    }
    g_main_context_invoke(
        state.context,
        [](gpointer data) -> gboolean {
            auto* s = static_cast<EmulatedUsbBus::State*>(data);
            EmulatedUsbBus::State::LoopJob* next = nullptr;
            {
                std::lock_guard<std::mutex> lock(s->loopMutex);
                next = s->loopJobs.front();
                s->loopJobs.pop_front();
            }
            (*next->call)();
            std::lock_guard<std::mutex> lock(next->mutex);
            next->bDone = true;
            next->done.notify_all();
            return G_SOURCE_REMOVE;
        },
        &state);
    std::unique_lock<std::mutex> lock(job.mutex);
    if (!job.done.wait_for(lock, std::chrono::seconds(60), [&job] { return job.bDone; })) {
        std::fprintf(stderr, "the emulated USB bus's loop did not run a call within 60 s\n");
        std::abort();
    }
}

} // namespace

bool EmulatedUsbBus::Plug(const EmulatedDevice& device, std::shared_ptr<platform::UsbBackend> backend) {
    if (device.bListed) {
        platform::DeviceList list;
        list.devices = {{device.vendorId, device.productId}};
        std::string reason;
        if (!platform::InstallDeviceList(kDeviceListName, list, &reason)) {
            std::fprintf(stderr, "emulated USB bus: %s\n", reason.c_str());
            return false;
        }
    }
    State& state = *m_state;
    bool bPlugged = false;
    OnLoop(state, [&] {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.bPlugged) {
            return;
        }
        state.DropHandler();
        ++state.plugs;
        state.device = device;
        state.backend = std::move(backend);
        state.nextInFault = Fault::None;
        state.bClaimedElsewhere = false;
        state.bKernelDriver = false;
        state.controlFailures = 0;
        state.outsBeforeHold = -1;
        // Complete before it is added: adding announces the device, and a watch of the bus that
        // opens it at once must find its descriptors and its ioctl handler there.
        GError* error = nullptr;
        state.handler = umockdev_ioctl_base_new();
        g_signal_connect(state.handler, "handle-ioctl", G_CALLBACK(OnIoctl), &state);
        if (!umockdev_testbed_attach_ioctl(state.testbed, state.DevNode().c_str(), state.handler, &error)) {
            std::fprintf(stderr, "umockdev: %s\n", error != nullptr ? error->message : "?");
            g_clear_error(&error);
            return;
        }
        std::string descriptors;
        for (const guint8 byte : Descriptors(device)) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", byte);
            descriptors += hex;
        }
        // The kernel's record: the serial number it read at the arrival, the active configuration
        // (empty when there is none).
        std::string record = std::string("A: bConfigurationValue=") + (device.configured ? "1" : "") + "\n";
        if (!device.serial.empty() && device.serialInSysfs) {
            record += "A: serial=" + device.serial + "\n";
        }
        char text[2048];
        std::snprintf(
            text, sizeof text,
            "P: /devices/usb1/1-%u\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n"
            "E: DEVNAME=/dev/bus/usb/001/%03u\nE: BUSNUM=001\nE: DEVNUM=%03u\nA: busnum=1\n"
            "A: devnum=%u\nA: idVendor=%04x\nA: idProduct=%04x\nA: speed=480\n%sH: descriptors=%s\n",
            device.port, device.address, device.address, device.address, device.vendorId, device.productId,
            record.c_str(), descriptors.c_str());
        if (!umockdev_testbed_add_from_string(state.testbed, text, &error)) {
            std::fprintf(stderr, "umockdev: %s\n", error != nullptr ? error->message : "?");
            g_clear_error(&error);
            return;
        }
        state.syspath = "/sys/devices/usb1/1-" + std::to_string(device.port);
        // The bus makes the node itself, with its rights (umockdev would make one open to all
        // first): at once, or a moment after the announcement.
        if (device.nodeDelayMs > 0) {
            GSource* source = g_timeout_source_new(device.nodeDelayMs);
            g_source_set_callback(source, OnNodeDue, new NodeCall{&state, state.plugs},
                                  [](gpointer data) { delete static_cast<NodeCall*>(data); });
            g_source_attach(source, state.context);
            g_source_unref(source);
        } else if (!state.MakeReadinessNode()) {
            std::fprintf(stderr, "emulated bus: the device node cannot be made a pipe: %s\n",
                         std::strerror(errno));
            return;
        }
        state.bPlugged = true;
        bPlugged = true;
    });
    if (bPlugged && device.bUevents) {
        umockdev_testbed_uevent(state.testbed, state.syspath.c_str(), "add");
    }
    return bPlugged;
}

void EmulatedUsbBus::Unplug() {
    State& state = *m_state;
    bool bWasPlugged = false;
    OnLoop(state, [&] {
        std::unique_lock<std::mutex> lock(state.mutex);
        if (!state.bPlugged) {
            return;
        }
        state.bPlugged = false;
        bWasPlugged = true;
        // What is in flight ends with a transaction error, as a host controller ends the transfers
        // of a device that went in the middle of them; the device is gone from now on.
        for (Urb& entry : state.urbs) {
            if (entry.request != nullptr && entry.request->Finish(ERROR_DEVICE_NOT_CONNECTED)) {
                state.backend->Abort(entry.request);
            }
            if (entry.status > 0) {
                State::Finish(entry, entry.bControl ? -ENODEV : -EPROTO);
            }
        }
        if (state.deviceRead != nullptr && state.deviceRead->Finish(ERROR_DEVICE_NOT_CONNECTED)) {
            state.backend->Abort(state.deviceRead);
        }
        state.deviceRead.reset();
        state.pipe.Clear();
        state.ShowReadiness();
    });
    if (!bWasPlugged) {
        return;
    }
    // The host reaps what it had in flight before the device leaves the bus's tables; a file
    // closed meanwhile has nothing left to reap.
    for (int i = 0; i < 2000; ++i) {
        bool bEmpty = false;
        OnLoop(state, [&] {
            std::lock_guard<std::mutex> lock(state.mutex);
            state.DropClosed();
            bEmpty = state.urbs.empty();
        });
        if (bEmpty) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Announced while its attributes are still there, so a watch of the bus can tell which one left.
    if (state.device.bUevents) {
        umockdev_testbed_uevent(state.testbed, state.syspath.c_str(), "remove");
    }
    OnLoop(state, [&] {
        umockdev_testbed_remove_device(state.testbed, state.syspath.c_str());
        // The node is the bus's own: it goes with the device.
        gchar* root = umockdev_testbed_get_root_dir(state.testbed);
        ::unlink((std::string(root) + state.DevNode()).c_str());
        g_free(root);
    });
}

std::u16string EmulatedUsbBus::InterfacePath() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    const EmulatedDevice& device = m_state->device;
    char ids[32];
    std::snprintf(ids, sizeof ids, "vid_%04x&pid_%04x", device.vendorId, device.productId);
    std::string instance = device.serial;
    if (instance.empty()) {
        instance = "port_1-" + std::to_string(device.port);
    }
    for (char& c : instance) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return u"\\\\?\\usb#" + platform::Utf8ToUtf16(ids) + u"#" + platform::Utf8ToUtf16(instance) +
           u"#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
}

std::string EmulatedUsbBus::NodePath() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->DevNode();
}

void EmulatedUsbBus::SetNextInFault(Fault fault) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->nextInFault = fault;
}

void EmulatedUsbBus::SetClaimedElsewhere(bool claimed) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->bClaimedElsewhere = claimed;
}

void EmulatedUsbBus::SetKernelDriver(bool bound) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->bKernelDriver = bound;
}

void EmulatedUsbBus::SetNodeMode(unsigned mode) {
    gchar* root = umockdev_testbed_get_root_dir(m_state->testbed);
    const std::string node = std::string(root) + NodePath();
    g_free(root);
    ::chmod(node.c_str(), mode);
}

unsigned EmulatedUsbBus::Transfers() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->transfers;
}

void EmulatedUsbBus::SetNextInPause(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->pipe.PauseNextAfter(bytes);
}

void EmulatedUsbBus::HoldNextOut(unsigned after) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->outsBeforeHold = static_cast<int>(after);
}

void EmulatedUsbBus::SetControlFailures(unsigned count) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->controlFailures = count;
}

unsigned EmulatedUsbBus::ControlTransfers() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->controlTransfers;
}

unsigned EmulatedUsbBus::RefusedResets() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->refusedResets;
}

std::size_t EmulatedUsbBus::InBytesMoved() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->inBytesMoved;
}

unsigned EmulatedUsbBus::QueuedUrbs() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return static_cast<unsigned>(m_state->urbs.size());
}

} // namespace testing_usbbus
