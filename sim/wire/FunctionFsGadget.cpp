// FunctionFsGadget: the configfs gadget made and bound to the first device controller, the FunctionFS
// descriptors and strings written, and the endpoints served a packet at a time until unplugged.
#include "sim/wire/FunctionFsGadget.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "sim/device/SimulatedScanner.h"
#include "sim/wire/UsbDescriptors.h"

namespace simwire {
namespace {

constexpr char kGadgetRoot[] = "/sys/kernel/config/usb_gadget";

// The signal that wakes the bulk-in thread from a write the host does not take: its handler does
// nothing, and without SA_RESTART the write ends with EINTR.
void IgnoreWake(int) {}

bool InstallWake() {
    struct sigaction action {};
    action.sa_handler = IgnoreWake;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGUSR1, &action, nullptr) == 0;
}
constexpr char kControllers[] = "/sys/class/udc";
// The packets of dummy_hcd's high-speed bulk endpoints.
constexpr std::size_t kPacket = kHighSpeedBulkPacket;
// A transfer goes out in writes of at most this much (one kernel buffer each).
constexpr std::size_t kWriteChunk = 256 * 1024;
// How often the threads look whether they are to stop.
constexpr int kLookMs = 200;
// How long a stalled answer waits for the host's next command before it goes after all.
constexpr int kStallLimitMs = 60000;

bool WriteText(const std::string& path, const std::string& text, std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    const ssize_t moved = ::write(fd, text.data(), text.size());
    const int saved = errno;
    ::close(fd);
    if (moved != static_cast<ssize_t>(text.size())) {
        *error = "cannot write " + path + ": " + std::strerror(saved);
        return false;
    }
    return true;
}

bool MakeDir(const std::string& path, std::string* error) {
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        *error = "cannot make " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string FirstController() {
    DIR* dir = ::opendir(kControllers);
    std::string name;
    if (dir == nullptr) {
        return name;
    }
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.') {
            name = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return name;
}

void PutLe32(std::vector<BYTE>& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
    }
}

void SetLe32(std::vector<BYTE>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<BYTE>(value >> (8 * i));
    }
}

// A line on standard error with the wall-clock time, to set beside the host's trace and the kernel's log.
void Note(const std::string& text) {
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    std::fprintf(stderr, "gadget-scannersim: %lld.%06lld %s\n", static_cast<long long>(now / 1000000),
                 static_cast<long long>(now % 1000000), text.c_str());
}

std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

} // namespace

FunctionFsGadget::FunctionFsGadget(const GadgetSettings& settings,
                                   std::shared_ptr<sim::SimulatedScanner> scanner, WireFaults& faults)
    : m_settings(settings), m_pipes(std::move(scanner)), m_faults(faults) {
    m_name = "krnsim" + std::to_string(::getpid());
    m_gadgetDir = std::string(kGadgetRoot) + "/" + m_name;
}

std::unique_ptr<FunctionFsGadget> FunctionFsGadget::Plug(const GadgetSettings& settings,
                                                         std::shared_ptr<sim::SimulatedScanner> scanner,
                                                         WireFaults& faults, std::string* error) {
    std::unique_ptr<FunctionFsGadget> gadget(new FunctionFsGadget(settings, std::move(scanner), faults));
    if (!InstallWake()) {
        *error = "cannot set the bulk-in thread's wake signal: " + std::string(std::strerror(errno));
        return nullptr;
    }
    if (!gadget->Make(error)) {
        return nullptr;
    }
    gadget->m_controlThread = std::thread([raw = gadget.get()] { raw->ServeControl(); });
    gadget->m_outThread = std::thread([raw = gadget.get()] { raw->ServeOut(); });
    gadget->m_inThread = std::thread([raw = gadget.get()] { raw->ServeIn(); });
    if (!gadget->Bind(error)) {
        return nullptr;
    }
    return gadget;
}

bool FunctionFsGadget::Make(std::string* error) {
    m_controller = m_settings.controller.empty() ? FirstController() : m_settings.controller;
    if (m_controller.empty()) {
        *error = std::string("no USB device controller in ") + kControllers + " (is dummy_hcd loaded?)";
        return false;
    }
    const std::string function = m_gadgetDir + "/functions/ffs." + m_name;
    const std::string config = m_gadgetDir + "/configs/c.1";
    if (!MakeDir(m_gadgetDir, error) ||
        !WriteText(m_gadgetDir + "/idVendor", Hex4(m_settings.vendorId), error) ||
        !WriteText(m_gadgetDir + "/idProduct", Hex4(m_settings.productId), error) ||
        !WriteText(m_gadgetDir + "/bcdDevice", "0x0100", error) ||
        !WriteText(m_gadgetDir + "/bcdUSB", "0x0200", error) ||
        !MakeDir(m_gadgetDir + "/strings/0x409", error) ||
        !WriteText(m_gadgetDir + "/strings/0x409/manufacturer", kManufacturerText, error) ||
        !WriteText(m_gadgetDir + "/strings/0x409/product", kProductText, error) ||
        (!m_settings.serial.empty() &&
         !WriteText(m_gadgetDir + "/strings/0x409/serialnumber", m_settings.serial, error)) ||
        !MakeDir(config, error) || !WriteText(config + "/bmAttributes", "0xC0", error) ||
        !WriteText(config + "/MaxPower", "100", error) || !MakeDir(function, error)) {
        return false;
    }
    if (::symlink(function.c_str(), (config + "/ffs." + m_name).c_str()) != 0 && errno != EEXIST) {
        *error = "cannot link the function into the configuration: " + std::string(std::strerror(errno));
        return false;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/ffs-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        *error = "cannot make a folder for FunctionFS: " + std::string(std::strerror(errno));
        return false;
    }
    m_mountDir = pattern;
    if (::mount(m_name.c_str(), m_mountDir.c_str(), "functionfs", 0, nullptr) != 0) {
        *error = "cannot mount FunctionFS: " + std::string(std::strerror(errno));
        return false;
    }
    m_bMounted = true;
    m_ep0 = platform::UniqueFd(::open((m_mountDir + "/ep0").c_str(), O_RDWR | O_CLOEXEC));
    if (m_ep0.Get() < 0) {
        *error = "cannot open FunctionFS's ep0: " + std::string(std::strerror(errno));
        return false;
    }
    // Full and high speed: the interface with its three endpoints each.
    std::vector<BYTE> descriptors;
    PutLe32(descriptors, FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
    PutLe32(descriptors, 0);
    PutLe32(descriptors, FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC);
    PutLe32(descriptors, 4);
    PutLe32(descriptors, 4);
    for (const unsigned packet : {kFullSpeedBulkPacket, kHighSpeedBulkPacket}) {
        const std::vector<std::uint8_t> interface = InterfaceDescriptors(packet);
        descriptors.insert(descriptors.end(), interface.begin(), interface.end());
    }
    SetLe32(descriptors, 4, static_cast<std::uint32_t>(descriptors.size()));
    std::vector<BYTE> strings;
    PutLe32(strings, FUNCTIONFS_STRINGS_MAGIC);
    PutLe32(strings, 16);
    PutLe32(strings, 0);
    PutLe32(strings, 0);
    if (::write(m_ep0.Get(), descriptors.data(), descriptors.size()) !=
            static_cast<ssize_t>(descriptors.size()) ||
        ::write(m_ep0.Get(), strings.data(), strings.size()) != static_cast<ssize_t>(strings.size())) {
        *error = "FunctionFS refuses the descriptors: " + std::string(std::strerror(errno));
        return false;
    }
    // The endpoints' files, in the order of the descriptors. Opened without waiting for the host to
    // enable them, so that a thread never waits inside the kernel for a host that is not there.
    m_in = platform::UniqueFd(::open((m_mountDir + "/ep1").c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK));
    m_out = platform::UniqueFd(::open((m_mountDir + "/ep2").c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK));
    m_interrupt = platform::UniqueFd(::open((m_mountDir + "/ep3").c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK));
    if (m_in.Get() < 0 || m_out.Get() < 0 || m_interrupt.Get() < 0) {
        *error = "cannot open FunctionFS's endpoints: " + std::string(std::strerror(errno));
        return false;
    }
    return true;
}

bool FunctionFsGadget::Bind(std::string* error) {
    if (!WriteText(m_gadgetDir + "/UDC", m_controller, error)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bPlugged = true;
    return true;
}

FunctionFsGadget::~FunctionFsGadget() {
    m_bStopping = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_changed.notify_all();
    }
    std::string ignored;
    WriteText(m_gadgetDir + "/UDC", "\n", &ignored);
    for (std::thread* thread : {&m_inThread, &m_outThread, &m_controlThread}) {
        if (thread->joinable()) {
            thread->join();
        }
    }
    m_pipes.DropIn();
    Remove();
}

void FunctionFsGadget::Remove() {
    m_in = platform::UniqueFd();
    m_out = platform::UniqueFd();
    m_interrupt = platform::UniqueFd();
    m_ep0 = platform::UniqueFd();
    if (m_bMounted) {
        ::umount(m_mountDir.c_str());
        m_bMounted = false;
    }
    if (!m_mountDir.empty()) {
        ::rmdir(m_mountDir.c_str());
    }
    const std::string config = m_gadgetDir + "/configs/c.1";
    ::unlink((config + "/ffs." + m_name).c_str());
    ::rmdir((m_gadgetDir + "/functions/ffs." + m_name).c_str());
    ::rmdir(config.c_str());
    ::rmdir((m_gadgetDir + "/strings/0x409").c_str());
    ::rmdir(m_gadgetDir.c_str());
}

std::string FunctionFsGadget::Unplug() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bPlugged) {
            return "error the device is unplugged already";
        }
        m_bPlugged = false;
    }
    std::string error;
    if (!WriteText(m_gadgetDir + "/UDC", "\n", &error)) {
        return "error " + error;
    }
    m_pipes.Scanner().Disconnect();
    m_pipes.DropIn();
    SetEnabled(false);
    return "ok";
}

void FunctionFsGadget::DropSending() {
    ++m_drops;
    m_pipes.ResetPipe(platform::UsbPipe::BulkIn);
    // A write waiting for the host ends with EINTR once a signal comes, and FunctionFS takes its
    // request back from the controller.
    if (m_inThread.joinable()) {
        ::pthread_kill(m_inThread.native_handle(), SIGUSR1);
    }
}

std::string FunctionFsGadget::Replug() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bPlugged) {
            return "error the device is plugged in already";
        }
    }
    m_pipes.Scanner().Reconnect();
    std::string error;
    return Bind(&error) ? "ok" : "error " + error;
}

void FunctionFsGadget::SetEnabled(bool enabled) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bEnabled = enabled;
    m_changed.notify_all();
}

bool FunctionFsGadget::WaitEnabled() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_bStopping && !m_bEnabled) {
        m_changed.wait_for(lock, std::chrono::milliseconds(kLookMs));
    }
    return !m_bStopping;
}

void FunctionFsGadget::ServeControl() {
    while (!m_bStopping) {
        pollfd entry{m_ep0.Get(), POLLIN, 0};
        if (::poll(&entry, 1, kLookMs) <= 0) {
            continue;
        }
        usb_functionfs_event events[4];
        const ssize_t got = ::read(m_ep0.Get(), events, sizeof events);
        if (got <= 0) {
            continue;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(got) / sizeof events[0]; ++i) {
            switch (events[i].type) {
            case FUNCTIONFS_ENABLE:
                SetEnabled(true);
                break;
            case FUNCTIONFS_DISABLE:
            case FUNCTIONFS_UNBIND:
                SetEnabled(false);
                break;
            case FUNCTIONFS_SETUP: {
                // The scanner has no requests of its own on its interface: it stalls them, reading
                // against the data phase's direction.
                BYTE none = 0;
                if ((events[i].u.setup.bRequestType & USB_DIR_IN) != 0) {
                    (void)!::read(m_ep0.Get(), &none, 0);
                } else {
                    (void)!::write(m_ep0.Get(), &none, 0);
                }
                break;
            }
            default:
                break;
            }
        }
    }
}

void FunctionFsGadget::ServeOut() {
    BYTE packet[kPacket];
    while (WaitEnabled()) {
        // One packet at a time: the host ends a data phase of whole packets without a zero-length
        // packet, so a larger read would wait for a packet that never comes.
        const ssize_t got = ::read(m_out.Get(), packet, sizeof packet);
        if (got > 0) {
            // The host sends again only once it has given up the rest of the answer being sent
            // (it timed out, or its clear-halt, which dummy_hcd never passes on, reset the pipe). The
            // device drops an unread answer at the next command block, and this part of it has left
            // the device already, queued with the kernel or paused: it goes too, before the command.
            if (m_bSending) {
                DropSending();
            }
            m_pipes.PutOut(packet, static_cast<std::size_t>(got));
        } else if (got < 0 && errno != EINTR) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // disabled meanwhile
        }
    }
}

void FunctionFsGadget::ServeIn() {
    while (WaitEnabled()) {
        std::optional<sim::Bytes> transfer = m_pipes.TakeIn(std::chrono::milliseconds(kLookMs));
        if (transfer) {
            const InShape shape = m_faults.TakeNext(transfer->size());
            m_bSending = true;
            Send(std::move(*transfer), shape);
            m_bSending = false;
        }
    }
}

bool FunctionFsGadget::WriteIn(const BYTE* data, std::size_t size, unsigned drops) {
    static const BYTE kNothing = 0;
    std::size_t done = 0;
    do {
        if (m_drops != drops) {
            return true; // dropped at the host's clear-halt: the rest goes nowhere
        }
        const std::size_t chunk = std::min(kWriteChunk, size - done);
        const ssize_t moved = ::write(m_in.Get(), size == 0 ? &kNothing : data + done, chunk);
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved < 0) {
            return false; // disabled or unplugged: the rest is lost with the host
        }
        done += static_cast<std::size_t>(moved);
    } while (done < size);
    return true;
}

bool FunctionFsGadget::Send(sim::Bytes bytes, const InShape& shape) {
    const unsigned drops = m_drops;
    if (shape.cut) {
        bytes.resize(bytes.size() / 2);
    }
    if (shape.babble) {
        bytes.insert(bytes.end(), kPacket, 0xBB);
    }
    if (shape.stall || shape.babble || shape.cut || shape.pauseAfter) {
        Note("a transfer of " + std::to_string(bytes.size()) + " bytes with a fault" +
             (shape.stall ? " stall" : "") + (shape.babble ? " babble" : "") + (shape.cut ? " cut" : "") +
             (shape.pauseAfter ? " pause after " + std::to_string(*shape.pauseAfter) : ""));
    }
    if (shape.stall) {
        // Reading an IN endpoint halts it. The host clears the halt, which dummy_hcd never passes on,
        // and sends its next command, at which the device drops this answer: the answer waits for
        // that here rather than with the kernel, where the host's first read after its command could
        // take it before the drop. Only a host that reads on without a command gets it, late.
        BYTE none = 0;
        (void)!::read(m_in.Get(), &none, 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStallLimitMs);
        while (!m_bStopping && m_drops == drops && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Note(m_drops == drops ? "the stall ends: the answer goes" : "the stall ends: dropped");
        if (m_drops != drops) {
            return true;
        }
    }
    std::size_t sent = 0;
    if (shape.pauseAfter) {
        sent = std::min(bytes.size(), *shape.pauseAfter / kPacket * kPacket);
        if (sent > 0 && !WriteIn(bytes.data(), sent, drops)) {
            return false;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(shape.pauseMs);
        while (!m_bStopping && m_drops == drops && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Note(m_drops == drops ? "the pause ends: the rest goes" : "the pause ends: dropped");
    }
    if (sent < bytes.size() && !WriteIn(bytes.data() + sent, bytes.size() - sent, drops)) {
        return false;
    }
    if (bytes.size() % kPacket == 0 && shape.zeroLengthPacket) {
        return WriteIn(nullptr, 0, drops);
    }
    return true;
}

} // namespace simwire
