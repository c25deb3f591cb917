#include "testing/usbbus/EmulatedUsbBus.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <umockdev.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kernel32/sync/events.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"

namespace testing_usbbus {
namespace {

constexpr unsigned kPacketSize = 512;

std::vector<guint8> Descriptors(const EmulatedDevice& device) {
    const auto lo = [](unsigned value) { return static_cast<guint8>(value & 0xFF); };
    const auto hi = [](unsigned value) { return static_cast<guint8>(value >> 8); };
    std::vector<guint8> bytes = {
        18, 1, 0x00, 0x02, 0, 0, 0, 64, lo(device.vendorId), hi(device.vendorId), lo(device.productId),
        hi(device.productId), 0x00, 0x01, 0, 0, static_cast<guint8>(device.serial.empty() ? 0 : 3), 1,
        // configuration: one interface of the still-image class with bulk in, bulk out, interrupt in
        9, 2, 39, 0, 1, 1, 0, 0xC0, 50, 9, 4, 0, 0, 3, 6, 1, 1, 0,
        // endpoints, deliberately not in the order the pipes are numbered
        7, 5, 0x83, 3, 8, 0, 16, 7, 5, 0x04, 2, lo(kPacketSize), hi(kPacketSize), 0, 7, 5, 0x85, 2,
        lo(kPacketSize), hi(kPacketSize), 0};
    return bytes;
}

} // namespace

// A URB the host submitted, kept until it is reaped (a member of the bus's state, so not in the
// file's anonymous namespace). URBs belong to the open file they were submitted on, as usbfs keeps
// them: another process that opens the device (the bus watch reading a serial) reaps only its own,
// and a URB's addresses mean nothing in any other process.
struct Urb {
    UMockdevIoctlClient* client = nullptr; // the connection of the open file, referenced
    UMockdevIoctlData* urb = nullptr;      // the host's struct usbdevfs_urb
    UMockdevIoctlData* buffer = nullptr;   // its data
    std::shared_ptr<platform::UsbRequest> request;
    std::vector<BYTE> in;
    EmulatedUsbBus::Fault fault = EmulatedUsbBus::Fault::None;
    int status = 1; // > 0 while the device has not answered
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
    bool bClaimedElsewhere = false;
    bool bKernelDriver = false;
    UMockdevIoctlClient* claimant = nullptr; // the open file holding the interface, referenced
    unsigned transfers = 0;
    std::deque<Urb> urbs; // submitted, in order, until reaped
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
    void Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg, bool bWait);
    void Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void Append(UMockdevIoctlClient* client, Urb entry);
    static void Release(Urb& entry);
    // Drops the URBs of files that were closed (a process that ended): the device gives up their
    // requests, as usbfs does when a file is closed.
    void DropClosed();
    std::vector<guint8> ControlAnswer(const guint8* setup, int length) const;
    // The handler of the last device, kept after its unplug until the host has reaped what it had.
    void DropHandler();
    // Moves the device's answers into the URBs that have one; true when the front one is ready.
    bool Settle();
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

} // namespace

gboolean EmulatedUsbBus::State::Handle(UMockdevIoctlClient* client) {
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    std::unique_lock<std::mutex> lock(mutex);
    DropClosed();
    if (!bPlugged) {
        // Gone: what was in flight is still reaped, with its status, then every call fails.
        if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
            Reap(client, arg, false);
        } else {
            umockdev_ioctl_client_complete(client, -1, ENODEV);
        }
        return TRUE;
    }
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        GError* error = nullptr;
        UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(guint32), &error);
        if (caps == nullptr) {
            g_clear_error(&error);
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return TRUE;
        }
        const guint32 bits = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
        std::memcpy(caps->data, &bits, sizeof bits);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    case USBDEVFS_CLAIMINTERFACE: {
        if (claimant != nullptr && claimant != client && !umockdev_ioctl_client_get_connected(claimant)) {
            g_object_unref(claimant);
            claimant = nullptr;
        }
        const bool bBusy = bClaimedElsewhere || (claimant != nullptr && claimant != client);
        if (!bBusy && claimant == nullptr) {
            claimant = static_cast<UMockdevIoctlClient*>(g_object_ref(client));
        }
        umockdev_ioctl_client_complete(client, bBusy ? -1 : 0, bBusy ? EBUSY : 0);
        return TRUE;
    }
    case USBDEVFS_RELEASEINTERFACE:
        if (claimant == client) {
            g_object_unref(claimant);
            claimant = nullptr;
        }
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    case USBDEVFS_CLEAR_HALT:
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    case USBDEVFS_GETDRIVER: {
        if (!bKernelDriver) {
            umockdev_ioctl_client_complete(client, -1, ENODATA);
            return TRUE;
        }
        GError* error = nullptr;
        UMockdevIoctlData* driver =
            umockdev_ioctl_data_resolve(arg, 0, sizeof(struct usbdevfs_getdriver), &error);
        if (driver == nullptr) {
            g_clear_error(&error);
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return TRUE;
        }
        auto* record = reinterpret_cast<usbdevfs_getdriver*>(driver->data);
        std::strcpy(record->driver, "usblp");
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    case USBDEVFS_SUBMITURB:
        Submit(client, arg);
        return TRUE;
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY:
        Reap(client, arg, request == USBDEVFS_REAPURB);
        return TRUE;
    case USBDEVFS_DISCARDURB:
        Discard(client, arg);
        return TRUE;
    default:
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return TRUE;
    }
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
        // The setup packet leads the buffer; the answer follows it.
        const std::vector<guint8> answer = ControlAnswer(buffer->data, buffer->data_len);
        const std::size_t room = static_cast<std::size_t>(buffer->data_len) - 8;
        const std::size_t size = std::min(answer.size(), room);
        std::memcpy(buffer->data + 8, answer.data(), size);
        urb->actual_length = static_cast<int>(size);
        urb->status = answer.empty() ? -EPIPE : 0;
        Urb entry;
        entry.urb = umockdev_ioctl_data_ref(urbData);
        entry.buffer = umockdev_ioctl_data_ref(buffer);
        entry.status = urb->status;
        Append(client, std::move(entry));
        umockdev_ioctl_client_complete(client, 0, 0);
        ShowReadiness();
        return;
    }
    const bool bIn = (urb->endpoint & 0x80) != 0;
    const DWORD length = static_cast<DWORD>(urb->buffer_length);
    Urb entry;
    entry.urb = umockdev_ioctl_data_ref(urbData);
    entry.buffer = umockdev_ioctl_data_ref(buffer);
    if (bIn) {
        entry.fault = nextInFault;
        nextInFault = Fault::None;
        entry.in.resize(length);
        entry.request = std::make_shared<platform::UsbRequest>(platform::UsbRequestKind::BulkIn,
                                                               platform::UsbPipe::BulkIn, entry.in.data(),
                                                               nullptr, length, nullptr, completed);
    } else {
        entry.request = std::make_shared<platform::UsbRequest>(platform::UsbRequestKind::BulkOut,
                                                               platform::UsbPipe::BulkOut, nullptr,
                                                               buffer->data, length, nullptr, completed);
    }
    ++transfers;
    std::shared_ptr<platform::UsbRequest> request = entry.request;
    const Fault fault = entry.fault;
    Append(client, std::move(entry));
    umockdev_ioctl_client_complete(client, 0, 0);
    if (fault == Fault::Stall) {
        request->Finish(ERROR_GEN_FAILURE); // the device never sees it
        urbs.back().status = -EPIPE;
        auto* stalled = reinterpret_cast<usbdevfs_urb*>(urbs.back().urb->data);
        stalled->status = -EPIPE;
        stalled->actual_length = 0;
        ShowReadiness();
        return;
    }
    // The device answers in its own time; a scanner may complete it at once, even here.
    backend->Submit(request);
    Settle();
    ShowReadiness();
}

bool EmulatedUsbBus::State::Settle() {
    for (Urb& entry : urbs) {
        if (entry.status <= 0 || entry.request == nullptr || !entry.request->IsDone()) {
            continue;
        }
        auto* urb = reinterpret_cast<usbdevfs_urb*>(entry.urb->data);
        DWORD bytes = entry.request->BytesTransferred();
        entry.status = StatusOf(entry.request->Error());
        if ((urb->endpoint & 0x80) != 0 && entry.status == 0) {
            if (entry.fault == Fault::Short && bytes > 1) {
                bytes /= 2; // half of it lost on the way
            } else if (entry.fault == Fault::Overlong) {
                bytes = entry.request->Length(); // the buffer filled, and the device had more
                entry.status = -EOVERFLOW;
            }
            std::memcpy(entry.buffer->data, entry.in.data(), bytes);
        }
        urb->actual_length = static_cast<int>(bytes);
        urb->status = entry.status;
    }
    return !urbs.empty() && urbs.front().status <= 0;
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
    ::unlink(node.c_str());
    if (::mkfifo(node.c_str(), 0666) != 0) {
        return false;
    }
    readiness = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (readiness < 0) {
        return false;
    }
    // One page: the pipe is full, and the node not writable, with one byte in it. Nothing can be
    // reaped from a device just plugged in.
    ::fcntl(readiness, F_SETPIPE_SZ, 4096);
    const BYTE byte = 0;
    bReadable = ::write(readiness, &byte, 1) != 1;
    ::chmod(node.c_str(), device.nodeMode);
    return true;
}

void EmulatedUsbBus::State::Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg, bool bWait) {
    // The device's answers may come later (a scanner that has no data yet): the host reaps again.
    const std::size_t total = urbs.size();
    std::size_t ready = total;
    Settle();
    for (std::size_t i = 0; i < total; ++i) {
        if (urbs[i].client == client && urbs[i].status <= 0) {
            ready = i;
            break;
        }
    }
    (void)bWait;
    if (ready == total) {
        if (!bPlugged) {
            ShowReadiness();
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return;
        }
        ShowReadiness();
        umockdev_ioctl_client_complete(client, -1, EAGAIN);
        return;
    }
    GError* error = nullptr;
    UMockdevIoctlData* pointer = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), &error);
    if (pointer == nullptr) {
        g_clear_error(&error);
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    Urb entry = std::move(urbs[ready]);
    urbs.erase(urbs.begin() + static_cast<std::ptrdiff_t>(ready));
    umockdev_ioctl_data_set_ptr(pointer, 0, entry.urb);
    umockdev_ioctl_client_complete(client, 0, 0);
    Release(entry);
    ShowReadiness();
}

void EmulatedUsbBus::State::Append(UMockdevIoctlClient* client, Urb entry) {
    entry.client = static_cast<UMockdevIoctlClient*>(g_object_ref(client));
    urbs.push_back(std::move(entry));
}

void EmulatedUsbBus::State::Release(Urb& entry) {
    umockdev_ioctl_data_unref(entry.buffer);
    umockdev_ioctl_data_unref(entry.urb);
    g_object_unref(entry.client);
    entry = Urb{};
}

void EmulatedUsbBus::State::DropClosed() {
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
        ShowReadiness();
    }
}

void EmulatedUsbBus::State::Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    // The argument is the URB's own address in the host.
    gulong address = 0;
    std::memcpy(&address, arg->data,
                std::min<std::size_t>(sizeof address, static_cast<std::size_t>(arg->data_len)));
    for (Urb& entry : urbs) {
        if (entry.client == client && entry.urb->client_addr == address && entry.status > 0 &&
            entry.request != nullptr) {
            if (entry.request->Finish(ERROR_OPERATION_ABORTED)) {
                backend->Abort(entry.request);
            }
            Settle();
            ShowReadiness();
            umockdev_ioctl_client_complete(client, 0, 0);
            return;
        }
    }
    umockdev_ioctl_client_complete(client, -1, EINVAL);
}

void EmulatedUsbBus::State::DropHandler() {
    for (Urb& entry : urbs) {
        Release(entry);
    }
    urbs.clear();
    if (readiness >= 0) {
        ::close(readiness);
        readiness = -1;
    }
    if (claimant != nullptr) {
        g_object_unref(claimant);
        claimant = nullptr;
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

EmulatedUsbBus::EmulatedUsbBus() : m_state(std::make_shared<State>()) {
    State& state = *m_state;
    state.testbed = umockdev_testbed_new();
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
    State& state = *m_state;
    bool bPlugged = false;
    OnLoop(state, [&] {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.bPlugged) {
            return;
        }
        state.DropHandler();
        state.device = device;
        state.backend = std::move(backend);
        state.nextInFault = Fault::None;
        state.bClaimedElsewhere = false;
        state.bKernelDriver = false;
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
        char text[2048];
        std::snprintf(text, sizeof text,
                      "P: /devices/usb1/1-%u\nN: bus/usb/001/%03u\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n"
                      "E: DEVNAME=/dev/bus/usb/001/%03u\nE: BUSNUM=001\nE: DEVNUM=%03u\nA: busnum=1\n"
                      "A: devnum=%u\nA: idVendor=%04x\nA: idProduct=%04x\nA: speed=480\nH: descriptors=%s\n",
                      device.port, device.address, device.address, device.address, device.address,
                      device.vendorId, device.productId, descriptors.c_str());
        // The kernel's record of the serial number, readable without opening the device.
        const std::string serial = device.serial.empty() ? "" : "A: serial=" + device.serial + "\n";
        std::strncat(text, serial.c_str(), sizeof text - std::strlen(text) - 1);
        if (!umockdev_testbed_add_from_string(state.testbed, text, &error)) {
            std::fprintf(stderr, "umockdev: %s\n", error != nullptr ? error->message : "?");
            g_clear_error(&error);
            return;
        }
        state.syspath = "/sys/devices/usb1/1-" + std::to_string(device.port);
        if (!state.MakeReadinessNode()) {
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
        // What is in flight comes back with the device gone, as the bus gives it back.
        for (Urb& entry : state.urbs) {
            if (entry.request != nullptr && entry.request->Finish(ERROR_DEVICE_NOT_CONNECTED)) {
                state.backend->Abort(entry.request);
            }
        }
        state.Settle();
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
    OnLoop(state, [&] { umockdev_testbed_remove_device(state.testbed, state.syspath.c_str()); });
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

} // namespace testing_usbbus
