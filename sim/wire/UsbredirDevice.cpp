// UsbredirDevice: QEMU's connection taken on the socket, the usbredir parser's callbacks (control,
// bulk and interrupt packets, cancels, CLEAR_FEATURE), and plug and unplug run on its loop.
#include "sim/wire/UsbredirDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <usbredirparser.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sim/device/SimulatedScanner.h"
#include "sim/wire/UnixListener.h"
#include "sim/wire/UsbDescriptors.h"

namespace simwire {
namespace {

// Serves the scanner to one usbredir peer at a time from a single thread. Run accepts the peer and
// ServePeer drives the parser, whose callbacks land in the On... methods. Bulk-out data goes
// straight to the device, while bulk-in requests queue in m_inRequests until ServeFront fills the
// front one from m_transfer, which NextTransfer takes from the device and shapes by the wire's
// faults. Plugging, unplugging and counting are asked for by other threads but run on the loop
// through OnLoop, so the transfer and parser state is touched by that thread alone and has no
// lock.
constexpr std::size_t kPacket = kHighSpeedBulkPacket;
// How often the loop looks whether it is to stop, when nothing else wakes it.
constexpr int kLookMs = 200;
constexpr std::uint8_t kGetStatus = 0x00;
constexpr std::uint8_t kClearFeature = 0x01;
constexpr std::uint8_t kGetDescriptor = 0x06;
constexpr std::uint8_t kEndpointHalt = 0x00;

UsbredirDevice* Device(void* priv) {
    return static_cast<UsbredirDevice*>(priv);
}

// The place of an endpoint in usbredir's tables of 32: OUT endpoints take 0 to 15, IN endpoints 16
// to 31. So 0x02 gives 2, and 0x81 gives 16 | 1 = 17.
int EpIndex(std::uint8_t endpoint) {
    return ((endpoint & 0x80) >> 3) | (endpoint & 0x0F);
}

} // namespace

std::unique_ptr<UsbredirDevice> UsbredirDevice::Listen(const std::string& path, const RedirSettings& settings,
                                                       std::shared_ptr<sim::SimulatedScanner> scanner,
                                                       WireFaults& faults, std::string* error) {
    platform::UniqueFd listener = ListenOnUnixSocket(path, 1, "usbredir", error);
    if (listener.Get() < 0) {
        return nullptr;
    }
    // From here the object owns the socket file: if the pipe cannot be made, its destructor
    // removes the path and skips the join, as no thread runs yet.
    std::unique_ptr<UsbredirDevice> device(
        new UsbredirDevice(path, std::move(listener), settings, std::move(scanner), faults));
    int wake[2];
    // Non-blocking at both ends: RunQueuedJobs reads until the pipe is empty, and a writer must
    // not hang on a full one, where a wake-up is pending anyway.
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return nullptr;
    }
    device->m_wake[0] = platform::UniqueFd(wake[0]);
    device->m_wake[1] = platform::UniqueFd(wake[1]);
    // Started last, because Run polls the wake pipe from its first turn. The thread holds a raw
    // pointer, so the destructor has to join it before the members go.
    device->m_thread = std::thread([raw = device.get()] { raw->Run(); });
    return device;
}

UsbredirDevice::UsbredirDevice(std::string path, platform::UniqueFd listener, const RedirSettings& settings,
                               std::shared_ptr<sim::SimulatedScanner> scanner, WireFaults& faults)
    : m_path(std::move(path)), m_listener(std::move(listener)), m_settings(settings),
      m_pipes(std::move(scanner)), m_faults(faults) {}

UsbredirDevice::~UsbredirDevice() {
    // Set before the byte is written, so that the loop sees it when the byte wakes it.
    m_bStopping = true;
    if (m_thread.joinable()) {
        const char byte = 0;
        (void)!::write(m_wake[1].Get(), &byte, 1);
        m_thread.join();
    }
    ::unlink(m_path.c_str());
}

// Runs call on the loop's thread and waits for its answer. The call runs with m_jobMutex held, so
// it must not come back into OnLoop, and neither may any other code on the loop's thread, which
// would be waiting for itself.
std::string UsbredirDevice::OnLoop(const std::function<std::string()>& call) {
    std::string answer;
    std::unique_lock<std::mutex> lock(m_jobMutex);
    m_jobs.emplace_back(&call, &answer);
    // The number of jobs done once this one is: with 5 done and 2 queued, this one included, it
    // waits for 7. The sum holds because RunQueuedJobs counts the jobs and empties the queue under
    // one lock.
    const unsigned target = m_jobsDone + static_cast<unsigned>(m_jobs.size());
    const char byte = 0;
    (void)!::write(m_wake[1].Get(), &byte, 1);
    if (!m_jobDone.wait_for(lock, std::chrono::seconds(30),
                            [&] { return m_jobsDone >= target || m_bStopping; })) {
        return "error the device's loop does not answer";
    }
    return answer;
}

std::string UsbredirDevice::Unplug() {
    return OnLoop([this]() -> std::string {
        if (!m_bPlugged) {
            return "error the device is unplugged already";
        }
        m_bPlugged = false;
        // The peer is told only if the device was announced to it; m_bConnected is cleared after
        // this test, which needs the old value.
        if (m_parser != nullptr && m_bConnected) {
            usbredirparser_send_device_disconnect(m_parser);
        }
        m_bConnected = false;
        m_pipes.Scanner().Disconnect();
        DropPipe();
        // The requests are forgotten without a reply, since they end with the device. The halt is
        // cleared separately because DropPipe leaves it as it is.
        m_inRequests.clear();
        m_bHalted = false;
        return "ok";
    });
}

std::string UsbredirDevice::Replug() {
    return OnLoop([this]() -> std::string {
        if (m_bPlugged) {
            return "error the device is plugged in already";
        }
        m_bPlugged = true;
        m_pipes.Scanner().Reconnect();
        // With no peer there is nobody to tell: OnHello announces the device when one comes.
        if (m_parser != nullptr) {
            Announce();
        }
        return "ok";
    });
}

std::string UsbredirDevice::Counts() {
    // Read on the loop because that is where the counters change.
    return OnLoop([this] {
        return "ok clear-halts " + std::to_string(m_clearHalts) + " cancels " + std::to_string(m_cancels);
    });
}

void UsbredirDevice::RunQueuedJobs() {
    char bytes[64];
    // The pipe is emptied before the jobs are looked at. A job queued in between is run now and
    // its byte only causes a spare turn; in the other order its byte could be swallowed and the
    // job left waiting.
    while (::read(m_wake[0].Get(), bytes, sizeof bytes) > 0) {
    }
    std::lock_guard<std::mutex> lock(m_jobMutex);
    for (auto& [call, answer] : m_jobs) {
        *answer = (*call)();
        ++m_jobsDone;
    }
    m_jobs.clear();
    m_jobDone.notify_all();
}

// Waits for a peer and runs jobs meanwhile. While ServePeer serves one, the listener is not
// polled, so a second peer waits in the backlog until the first has gone; ServePeer runs the jobs
// itself during that time.
void UsbredirDevice::Run() {
    while (!m_bStopping) {
        pollfd entries[2] = {{m_listener.Get(), POLLIN, 0}, {m_wake[0].Get(), POLLIN, 0}};
        if (::poll(entries, 2, kLookMs) <= 0) {
            continue;
        }
        if (entries[1].revents != 0) {
            RunQueuedJobs();
        }
        if (entries[0].revents != 0) {
            m_peer = platform::UniqueFd(
                ::accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (m_peer.Get() >= 0) {
                ServePeer();
                m_peer = platform::UniqueFd();
            }
        }
    }
    // Wakes the callers of OnLoop whose jobs will not be run any more. The lock keeps the notice
    // from falling between a caller's test of m_bStopping and its sleep.
    std::lock_guard<std::mutex> lock(m_jobMutex);
    m_jobDone.notify_all();
}

namespace {

void LogLine(void*, int level, const char* message) {
    // The parser's levels grow with detail, so this lets errors and warnings through and drops the
    // rest.
    if (level <= usbredirparser_warning) {
        std::fprintf(stderr, "usbredir-scannersim: usbredir: %s\n", message);
    }
}

int ReadCallback(void* priv, std::uint8_t* data, int count) {
    return Device(priv)->ReadPeer(data, count);
}

int WriteCallback(void* priv, std::uint8_t* data, int count) {
    return Device(priv)->WritePeer(data, count);
}

void HelloCallback(void* priv, usb_redir_hello_header*) {
    Device(priv)->OnHello();
}

void ControlCallback(void* priv, std::uint64_t id, usb_redir_control_packet_header* header,
                     std::uint8_t* data, int length) {
    Device(priv)->OnControl(id, header, data, length);
}

void BulkCallback(void* priv, std::uint64_t id, usb_redir_bulk_packet_header* header, std::uint8_t* data,
                  int length) {
    Device(priv)->OnBulk(id, header, data, length);
}

void CancelCallback(void* priv, std::uint64_t id) {
    Device(priv)->OnCancel(id);
}

void SetConfigurationCallback(void* priv, std::uint64_t id, usb_redir_set_configuration_header*) {
    Device(priv)->OnSetConfiguration(id);
}

// Answered like a set request: both replies have the same form, and there is one configuration to
// report.
void GetConfigurationCallback(void* priv, std::uint64_t id) {
    Device(priv)->OnSetConfiguration(id);
}

void SetAltSettingCallback(void* priv, std::uint64_t id, usb_redir_set_alt_setting_header* header) {
    Device(priv)->OnSetAltSetting(id, header->interface);
}

void GetAltSettingCallback(void* priv, std::uint64_t id, usb_redir_get_alt_setting_header* header) {
    Device(priv)->OnSetAltSetting(id, header->interface);
}

void StartInterruptCallback(void* priv, std::uint64_t id,
                            usb_redir_start_interrupt_receiving_header* header) {
    Device(priv)->OnInterruptReceiving(id, header->endpoint, true);
}

void StopInterruptCallback(void* priv, std::uint64_t id, usb_redir_stop_interrupt_receiving_header* header) {
    Device(priv)->OnInterruptReceiving(id, header->endpoint, false);
}

// A reset asked for by the peer changes nothing here: the transfer under way, the queued requests
// and a halt all stay.
void ResetCallback(void*) {}

} // namespace

// The parser takes 0 as "nothing now" and a negative value as the end. A read of 0 bytes means
// that the peer closed, so it must become -1, or the loop would go on with a dead connection.
int UsbredirDevice::ReadPeer(std::uint8_t* data, int count) {
    const ssize_t got = ::read(m_peer.Get(), data, static_cast<std::size_t>(count));
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        return 0;
    }
    return got > 0 ? static_cast<int>(got) : -1;
}

// A short count is fine: the parser keeps the rest and ServePeer polls for room. MSG_NOSIGNAL
// turns a write to a closed peer into an error instead of a SIGPIPE that would end the program.
int UsbredirDevice::WritePeer(const std::uint8_t* data, int count) {
    const ssize_t moved = ::send(m_peer.Get(), data, static_cast<std::size_t>(count), MSG_NOSIGNAL);
    if (moved < 0 && (errno == EAGAIN || errno == EINTR)) {
        return 0;
    }
    return moved >= 0 ? static_cast<int>(moved) : -1;
}

void UsbredirDevice::ServePeer() {
    m_parser = usbredirparser_create();
    if (m_parser == nullptr) {
        return;
    }
    // The callbacks and priv are set before usbredirparser_init, which already logs and queues the
    // hello through this parser.
    m_parser->priv = this;
    m_parser->log_func = LogLine;
    m_parser->read_func = ReadCallback;
    m_parser->write_func = WriteCallback;
    m_parser->hello_func = HelloCallback;
    m_parser->reset_func = ResetCallback;
    m_parser->control_packet_func = ControlCallback;
    m_parser->bulk_packet_func = BulkCallback;
    m_parser->cancel_data_packet_func = CancelCallback;
    m_parser->set_configuration_func = SetConfigurationCallback;
    m_parser->get_configuration_func = GetConfigurationCallback;
    m_parser->set_alt_setting_func = SetAltSettingCallback;
    m_parser->get_alt_setting_func = GetAltSettingCallback;
    m_parser->start_interrupt_receiving_func = StartInterruptCallback;
    m_parser->stop_interrupt_receiving_func = StopInterruptCallback;
    // Each capability makes a field used below count: the device version and packet sizes in
    // Announce, 64-bit request ids, and length_high, without which a bulk packet could not pass
    // 65535 bytes. One takes effect only when the peer declares it too.
    std::uint32_t caps[USB_REDIR_CAPS_SIZE] = {};
    usbredirparser_caps_set_cap(caps, usb_redir_cap_connect_device_version);
    usbredirparser_caps_set_cap(caps, usb_redir_cap_ep_info_max_packet_size);
    usbredirparser_caps_set_cap(caps, usb_redir_cap_64bits_ids);
    usbredirparser_caps_set_cap(caps, usb_redir_cap_32bits_bulk_length);
    usbredirparser_init(m_parser, "scannersim usbredir device", caps, USB_REDIR_CAPS_SIZE,
                        usbredirparser_fl_usb_host);
    while (!m_bStopping) {
        // Serves until nothing moves before going to sleep: the callbacks of the last turn only
        // queued their requests, and one transfer of the device may fill several of them.
        while (ServeFront()) {
        }
        int timeout = kLookMs;
        if (m_bPausing) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                m_pauseUntil - std::chrono::steady_clock::now());
            // The cast rounds down, so 0.4 ms left counts as 0; the added 1 keeps poll from
            // returning before the pause is over. The upper bound keeps the look at m_bStopping
            // regular.
            timeout = static_cast<int>(std::clamp<long long>(left.count() + 1, 1, kLookMs));
        }
        const short writeEvent = usbredirparser_has_data_to_write(m_parser) > 0 ? POLLOUT : 0;
        // Poll ignores a negative descriptor. The device's event is watched only while a request
        // waits, because it stays set until the next read is asked for, and with no request
        // nothing asks: poll would return at once on every turn.
        pollfd entries[3] = {{m_peer.Get(), static_cast<short>(POLLIN | writeEvent), 0},
                             {m_wake[0].Get(), POLLIN, 0},
                             {m_inRequests.empty() ? -1 : m_pipes.InReadyDescriptor(), POLLIN, 0}};
        if (::poll(entries, 3, timeout) < 0 && errno != EINTR) {
            break;
        }
        if (entries[1].revents != 0) {
            RunQueuedJobs();
        }
        // A hang-up or error is also passed to the parser, so that data still in the socket is
        // read first and the failing read then ends the loop.
        if ((entries[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
            usbredirparser_do_read(m_parser) != 0) {
            break; // the peer went, or spoke out of turn
        }
        // Tried without waiting for POLLOUT, since the callbacks have just queued replies; a full
        // socket moves nothing and the next poll asks for room.
        if (usbredirparser_has_data_to_write(m_parser) > 0 && usbredirparser_do_write(m_parser) < 0) {
            break;
        }
    }
    // The queued ids belong to this peer and mean nothing to the next, so they go with it. A null
    // m_parser tells the jobs run later from Run that nobody is connected.
    DropPipe();
    m_inRequests.clear();
    m_bConnected = false;
    usbredirparser_destroy(m_parser);
    m_parser = nullptr;
}

void UsbredirDevice::OnHello() {
    // An unplugged device stays unannounced while the peer remains connected; Replug announces it
    // later.
    if (m_bPlugged) {
        Announce();
    }
}

// The order is the protocol's: interfaces and endpoints come before the connect message, on which
// the peer builds its device from them. The values have to agree with the descriptors that
// OnControl serves, as the peer sees both.
void UsbredirDevice::Announce() {
    usb_redir_interface_info_header interfaces{};
    interfaces.interface_count = 1;
    interfaces.interface[0] = 0;
    interfaces.interface_class[0] = 6;
    interfaces.interface_subclass[0] = 1;
    interfaces.interface_protocol[0] = 1;
    usbredirparser_send_interface_info(m_parser, &interfaces);
    usb_redir_ep_info_header endpoints{};
    // Zero is the type of a control endpoint, so the unused places have to be marked invalid one
    // by one.
    std::fill(std::begin(endpoints.type), std::end(endpoints.type), usb_redir_type_invalid);
    endpoints.type[0] = usb_redir_type_control;
    endpoints.type[16] = usb_redir_type_control;
    endpoints.max_packet_size[0] = 64;
    endpoints.max_packet_size[16] = 64;
    const std::pair<std::uint8_t, std::uint8_t> bulk[] = {{kBulkInAddress, usb_redir_type_bulk},
                                                          {kBulkOutAddress, usb_redir_type_bulk}};
    for (const auto& [address, type] : bulk) {
        endpoints.type[EpIndex(address)] = type;
        endpoints.max_packet_size[EpIndex(address)] = kHighSpeedBulkPacket;
    }
    endpoints.type[EpIndex(kInterruptAddress)] = usb_redir_type_interrupt;
    endpoints.interval[EpIndex(kInterruptAddress)] = 4;
    endpoints.max_packet_size[EpIndex(kInterruptAddress)] = kInterruptPacket;
    usbredirparser_send_ep_info(m_parser, &endpoints);
    usb_redir_device_connect_header connect{};
    connect.speed = usb_redir_speed_high;
    connect.vendor_id = m_settings.vendorId;
    connect.product_id = m_settings.productId;
    connect.device_version_bcd = 0x0100;
    usbredirparser_send_device_connect(m_parser, &connect);
    // From now on ServeFront may answer requests and Unplug has a disconnect to send.
    m_bConnected = true;
}

void UsbredirDevice::OnSetConfiguration(std::uint64_t id) {
    usb_redir_configuration_status_header status{};
    status.status = usb_redir_success;
    // Whatever configuration was asked for, the answer is 1, the value in ConfigurationDescriptor.
    status.configuration = 1;
    usbredirparser_send_configuration_status(m_parser, id, &status);
}

void UsbredirDevice::OnSetAltSetting(std::uint64_t id, std::uint8_t interface) {
    usb_redir_alt_setting_status_header status{};
    status.status = interface == 0 ? usb_redir_success : usb_redir_inval;
    status.interface = interface;
    status.alt = 0;
    usbredirparser_send_alt_setting_status(m_parser, id, &status);
}

void UsbredirDevice::OnInterruptReceiving(std::uint64_t id, std::uint8_t endpoint, bool start) {
    (void)start;
    usb_redir_interrupt_receiving_status_header status{};
    // Start and stop get the same reply and no state is kept; only the endpoint decides whether it
    // succeeds.
    status.status = endpoint == kInterruptAddress ? usb_redir_success : usb_redir_inval;
    status.endpoint = endpoint;
    usbredirparser_send_interrupt_receiving_status(m_parser, id, &status);
}

void UsbredirDevice::OnControl(std::uint64_t id, usb_redir_control_packet_header* header, std::uint8_t* data,
                               int length) {
    // None of the requests answered here uses data from the host, so it can be freed first.
    usbredirparser_free_packet_data(m_parser, data);
    (void)length;
    // Copied so that the reply repeats the request's fields; only status and length change.
    usb_redir_control_packet_header answer = *header;
    std::vector<std::uint8_t> bytes;
    answer.status = usb_redir_success;
    // The high byte is the descriptor's type and the low one its index: 0x0302 asks for string 2,
    // the product.
    const std::uint8_t type = static_cast<std::uint8_t>(header->value >> 8);
    const std::uint8_t index = static_cast<std::uint8_t>(header->value & 0xFF);
    if (header->requesttype == 0x80 && header->request == kGetDescriptor) {
        if (type == 1) {
            bytes = DeviceDescriptor(m_settings.vendorId, m_settings.productId, !m_settings.serial.empty());
        } else if (type == 2 && index == 0) {
            bytes = ConfigurationDescriptor(kHighSpeedBulkPacket);
        } else if (type == 3) {
            bytes = StringDescriptor(index, m_settings.serial);
        }
        // A descriptor that does not exist is refused with a stall, for instance string 3 when
        // there is no serial number.
        if (bytes.empty()) {
            answer.status = usb_redir_stall;
        }
    } else if ((header->requesttype & 0x80) != 0 && header->request == kGetStatus) {
        bytes = {0, 0};
    } else if (header->requesttype == 0x02 && header->request == kClearFeature &&
               header->value == kEndpointHalt) {
        // The low byte of index is the endpoint's address with its direction bit. The halt is
        // cleared before the reply goes out, so that a transfer the host starts after it finds the
        // pipe ready.
        ClearHalt(static_cast<std::uint8_t>(header->index & 0xFF));
    } else if ((header->requesttype & 0x60) != 0) {
        answer.status = usb_redir_stall; // no class or vendor requests on this interface
    }
    // The host may ask for less than there is: it commonly reads the first 9 bytes of the
    // configuration to learn its total of 39, then asks again for all of it.
    if (bytes.size() > header->length) {
        bytes.resize(header->length);
    }
    answer.length = static_cast<std::uint16_t>(bytes.size());
    usbredirparser_send_control_packet(m_parser, id, &answer, bytes.empty() ? nullptr : bytes.data(),
                                       static_cast<int>(bytes.size()));
}

void UsbredirDevice::ClearHalt(std::uint8_t endpoint) {
    // Counted before the endpoint is looked at, so a clear for any endpoint shows in Counts.
    ++m_clearHalts;
    if (endpoint == kBulkInAddress) {
        // The device abandons what it was sending, as the emulated bus has it; only the transfer that
        // its halt kept from being sent at all goes out after the clear.
        if (m_bHaveTransfer && !m_bHalted) {
            DropPipe();
        }
        m_bHalted = false;
        // This gives up a read still asked of the device. A transfer kept in m_transfer has left
        // the device's pipe already and is not touched by it.
        m_pipes.ResetPipe(platform::UsbPipe::BulkIn);
    } else if (endpoint == kBulkOutAddress) {
        m_pipes.ResetPipe(platform::UsbPipe::BulkOut);
    }
}

// Forgets the transfer under way, so that the next call of ServeFront takes a new one. The halt
// and the queued requests are left alone: callers that mean those too clear them themselves.
void UsbredirDevice::DropPipe() {
    m_bHaveTransfer = false;
    m_transfer.clear();
    m_offset = 0;
    m_bZeroLengthPending = false;
    m_bPausing = false;
    m_bBabbling = false;
}

void UsbredirDevice::OnBulk(std::uint64_t id, usb_redir_bulk_packet_header* header, std::uint8_t* data,
                            int length) {
    // The length comes in two halves: high 1 and low 0 make 65536.
    const std::size_t asked = header->length | (static_cast<std::size_t>(header->length_high) << 16);
    usb_redir_bulk_packet_header answer = *header;
    if (header->endpoint == kBulkOutAddress) {
        // The host sends again only once it has given up the rest of the answer being sent; the
        // device drops an unread answer at the next command block, and this part of it has left the
        // device already: it goes too, before the command.
        if (m_bHaveTransfer) {
            DropPipe();
        }
        // This blocks the loop until the device has taken the bytes or PutOut gives up; the data
        // belongs to the parser's packet and is freed only afterwards.
        const bool bTaken = m_pipes.PutOut(data, static_cast<std::size_t>(length));
        usbredirparser_free_packet_data(m_parser, data);
        answer.status = bTaken ? usb_redir_success : usb_redir_ioerror;
        answer.length = static_cast<std::uint16_t>(length & 0xFFFF);
        answer.length_high = static_cast<std::uint16_t>(length >> 16);
        usbredirparser_send_bulk_packet(m_parser, id, &answer, nullptr, 0);
        return;
    }
    usbredirparser_free_packet_data(m_parser, data);
    if (header->endpoint != kBulkInAddress) {
        answer.status = usb_redir_inval;
        answer.length = 0;
        answer.length_high = 0;
        usbredirparser_send_bulk_packet(m_parser, id, &answer, nullptr, 0);
        return;
    }
    InRequest request;
    request.id = id;
    request.length = asked;
    // Only queued here: ServeFront answers it from ServePeer's loop, in the order of arrival.
    m_inRequests.push_back(std::move(request));
}

void UsbredirDevice::OnCancel(std::uint64_t id) {
    ++m_cancels;
    const auto found = std::find_if(m_inRequests.begin(), m_inRequests.end(),
                                    [id](const InRequest& request) { return request.id == id; });
    // A cancel can cross the reply on its way, and a second reply for the same id would answer a
    // request that the peer no longer has.
    if (found == m_inRequests.end()) {
        return; // answered already: the host reaps it as it ended
    }
    InRequest cancelled = std::move(*found);
    m_inRequests.erase(found);
    // Only a request left open by a transfer without its zero-length packet holds bytes here; they
    // are lost, not put back.
    cancelled.got.clear(); // whole or not at all
    ReplyIn(cancelled, usb_redir_cancelled);
}

void UsbredirDevice::ReplyIn(const InRequest& request, int status) {
    usb_redir_bulk_packet_header header{};
    header.endpoint = kBulkInAddress;
    header.status = static_cast<std::uint8_t>(status);
    // The length is split as in OnBulk: 70000 bytes go out as high 1 and low 4464. Callers that
    // report a failure without data empty got first.
    header.length = static_cast<std::uint16_t>(request.got.size() & 0xFFFF);
    header.length_high = static_cast<std::uint16_t>(request.got.size() >> 16);
    usbredirparser_send_bulk_packet(m_parser, request.id, &header,
                                    request.got.empty() ? nullptr
                                                        : const_cast<std::uint8_t*>(request.got.data()),
                                    static_cast<int>(request.got.size()));
}

bool UsbredirDevice::NextTransfer() {
    // A wait of 0 because this is the loop's own thread. When nothing is there the read stays
    // asked for, and its event wakes the poll in ServePeer.
    std::optional<sim::Bytes> transfer = m_pipes.TakeIn(std::chrono::milliseconds(0));
    if (!transfer) {
        return false;
    }
    // The faults see the size the device sent; the cut comes after, so a transfer of 1000 bytes
    // goes out as 500.
    const InShape shape = m_faults.TakeNext(transfer->size());
    m_transfer = std::move(*transfer);
    if (shape.cut) {
        m_transfer.resize(m_transfer.size() / 2);
    }
    // A packet larger than the endpoint's, which the host controller reports as babble. (Bytes the
    // device sends beyond its answer in packets of the right size are no babble: a host asks for
    // whole packets, and they fit.)
    m_bBabbling = shape.babble;
    m_offset = 0;
    m_bHaveTransfer = true;
    // Judged on the size after the cut: 2048 bytes cut to 1024 are still whole packets and may
    // need the zero-length one.
    m_bZeroLengthPending = m_transfer.size() % kPacket == 0 && shape.zeroLengthPacket;
    // A halt already set stays, even when this transfer's shape has none; only ClearHalt and
    // Unplug lift it.
    m_bHalted = m_bHalted || shape.stall;
    m_bPausing = shape.pauseAfter.has_value();
    if (m_bPausing) {
        // The pause falls between packets: after 1300 bytes becomes after 1024. Its time runs from
        // now, not from the moment the limit is reached.
        m_pauseLimit = std::min(m_transfer.size(), *shape.pauseAfter / kPacket * kPacket);
        m_pauseUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(shape.pauseMs);
    }
    return true;
}

// Does one step for the oldest request: true when something moved and another call may do more,
// false when it has to wait for a request, the device or the end of a pause. The request is a
// reference into the queue, so each ending moves it out before pop_front.
bool UsbredirDevice::ServeFront() {
    if (m_inRequests.empty() || m_parser == nullptr || !m_bConnected) {
        return false;
    }
    InRequest& request = m_inRequests.front();
    if (!m_bHaveTransfer && !NextTransfer()) {
        return false;
    }
    // Every waiting request gets a stall while the transfer is kept, so that it can go out after
    // ClearHalt. This comes before the babble test, which would drop it.
    if (m_bHalted) {
        InRequest stalled = std::move(request);
        m_inRequests.pop_front();
        stalled.got.clear();
        ReplyIn(stalled, usb_redir_stall);
        return true;
    }
    if (m_bBabbling) {
        // The request ends with nothing of it, and the rest of that transfer of the device is lost.
        InRequest babbled = std::move(request);
        m_inRequests.pop_front();
        babbled.got.clear();
        DropPipe();
        ReplyIn(babbled, usb_redir_babble);
        return true;
    }
    if (m_bPausing && std::chrono::steady_clock::now() >= m_pauseUntil) {
        m_bPausing = false;
    }
    const std::size_t remaining = m_transfer.size() - m_offset;
    // Happens when a transfer of 1024 bytes exactly filled a request of 1024 and still owes its
    // zero-length packet: the next request then ends with 0 bytes. An empty transfer comes here at
    // once.
    if (remaining == 0) {
        // Only the zero-length packet is left: it ends the request.
        DropPipe();
        InRequest done = std::move(request);
        m_inRequests.pop_front();
        ReplyIn(done, usb_redir_success);
        return true;
    }
    const std::size_t room = request.length - request.got.size();
    const std::size_t ready =
        m_bPausing ? (m_pauseLimit > m_offset ? m_pauseLimit - m_offset : 0) : remaining;
    const std::size_t take = std::min(room, remaining);
    // With a pause at 1024 in a transfer of 4096, a request for 512 is served at once, while one
    // for 4096 waits with nothing copied.
    if (take > ready) {
        return false; // the device has paused inside the transfer: the request waits, whole or not at all
    }
    if (take < remaining && room % kPacket != 0) {
        // The packet that crosses the end of the room does not fit: babble, and the rest of that packet
        // is lost.
        request.got.insert(request.got.end(), m_transfer.begin() + static_cast<std::ptrdiff_t>(m_offset),
                           m_transfer.begin() + static_cast<std::ptrdiff_t>(m_offset + room));
        // Skips to the end of the packet that did not fit: with room for 1000, two packets or 1024
        // bytes are used up and 24 of them are lost. The bound matters when the last packet is
        // short.
        m_offset = std::min(m_transfer.size(), m_offset + (room + kPacket - 1) / kPacket * kPacket);
        if (m_offset == m_transfer.size()) {
            DropPipe();
        }
        InRequest done = std::move(request);
        m_inRequests.pop_front();
        ReplyIn(done, usb_redir_babble);
        return true;
    }
    request.got.insert(request.got.end(), m_transfer.begin() + static_cast<std::ptrdiff_t>(m_offset),
                       m_transfer.begin() + static_cast<std::ptrdiff_t>(m_offset + take));
    m_offset += take;
    const bool bTransferEnded = m_offset == m_transfer.size();
    if (request.got.size() == request.length) {
        // A transfer that still owes a zero-length packet is kept with nothing remaining, for the
        // next request to collect.
        if (bTransferEnded && !m_bZeroLengthPending) {
            DropPipe();
        }
        InRequest done = std::move(request);
        m_inRequests.pop_front();
        ReplyIn(done, usb_redir_success);
        return true;
    }
    // The transfer ended inside the room: on a short packet or a zero-length one the request ends
    // with it; a device that sends no zero-length packet leaves it waiting for its next transfer.
    const bool bShortEnd = m_transfer.size() % kPacket != 0 || m_bZeroLengthPending;
    // Comes after bShortEnd is worked out, because it clears the values that this depends on.
    DropPipe();
    if (bShortEnd) {
        InRequest done = std::move(request);
        m_inRequests.pop_front();
        ReplyIn(done, usb_redir_success);
    }
    // True even when the request stays open: 1024 bytes without a zero-length packet in a request
    // of 4096 remain in got, and the next call tries to add the device's next transfer behind
    // them.
    return true;
}

} // namespace simwire
