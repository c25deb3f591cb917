#include "platform/usb/remote/session.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "platform/core/handle_table.h"
#include "platform/kernel32/sync/events.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

using usb_remote::LinkResult;
using usb_remote::MessageHeader;
using usb_remote::MessageType;

// Every bulk-in request of a client has its room allocated here: together they stay below this.
constexpr std::size_t kMaxPendingBytes = 4 * std::size_t{usb_remote::kMaxUsbTransferBytes};
// Rooms kept for later requests: a driver has one or two bulk-in requests running at a time.
constexpr std::size_t kMaxSpareRooms = 4;

} // namespace

UsbRemoteSession::UsbRemoteSession(UniqueFd socket, std::u16string devicePath,
                                   std::shared_ptr<UsbBackend> backend, int stopFd)
    : m_socket(std::move(socket)), m_devicePath(std::move(devicePath)), m_backend(std::move(backend)),
      m_stopFd(stopFd) {}

UsbRemoteSession::~UsbRemoteSession() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool UsbRemoteSession::Start() {
    m_completed = MakeManualResetEvent();
    if (m_completed == nullptr) {
        return false;
    }
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void UsbRemoteSession::Run() {
    for (;;) {
        pollfd fds[3] = {
            {m_socket.Get(), POLLIN, 0}, {m_completed->WaitDescriptor(), POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[2].revents != 0) {
            break;
        }
        if (fds[1].revents != 0) {
            // Reset before looking, so that a request completing meanwhile sets it again.
            m_completed->Reset();
            if (!SendCompletions()) {
                break;
            }
        }
        if (fds[0].revents != 0) {
            MessageHeader header;
            if (usb_remote::ReceiveMessage(m_socket.Get(), &header, &m_payload) != LinkResult::Ok ||
                !Handle(header, m_payload.Bytes())) {
                break;
            }
        }
    }
    UndoClient();
    m_socket = UniqueFd();
    m_bFinished = true;
}

bool UsbRemoteSession::Handle(const MessageHeader& header, std::span<const BYTE> payload) {
    if (!m_bGreeted) {
        return header.type == MessageType::Hello && Greet(header, payload);
    }
    switch (header.type) {
    case MessageType::Open:
        return OpenClientHandle(header);
    case MessageType::Close:
        CloseClientHandle();
        return true;
    case MessageType::Submit:
        return Submit(header, payload);
    case MessageType::Abort:
        Abort(header.id);
        return true;
    default:
        return false; // answers and a second hello are not the client's to send
    }
}

bool UsbRemoteSession::Greet(const MessageHeader& header, std::span<const BYTE> payload) {
    const bool served = header.length == usb_remote::kProtocolVersion &&
                        EqualsNoCase(usb_remote::HelloPath(payload), m_devicePath);
    if (!Answer(MessageType::HelloAnswer, 0, served ? 0 : ERROR_FILE_NOT_FOUND) || !served) {
        return false;
    }
    m_bGreeted = true;
    return true;
}

bool UsbRemoteSession::OpenClientHandle(const MessageHeader& header) {
    const DWORD error = m_backend->Open();
    if (error == 0) {
        ++m_openHandles;
    }
    return Answer(MessageType::OpenAnswer, header.id, error);
}

void UsbRemoteSession::CloseClientHandle() {
    if (m_openHandles == 0) {
        return; // the client closes only what it opened; a stray close must not reach the backend
    }
    --m_openHandles;
    m_backend->Close();
}

bool UsbRemoteSession::Submit(const MessageHeader& header, std::span<const BYTE> payload) {
    if (m_running.contains(header.id)) {
        return false; // the client reused the id of a running request
    }
    const bool bIn = header.kind == UsbRequestKind::BulkIn;
    const std::size_t room = bIn ? header.length : 0;
    if (m_running.size() >= usb_remote::kMaxPendingRequests || m_pendingBytes + room > kMaxPendingBytes) {
        MessageHeader answer;
        answer.type = MessageType::Completion;
        answer.id = header.id;
        answer.error = ERROR_NOT_ENOUGH_QUOTA;
        return usb_remote::SendMessage(m_socket.Get(), answer) == LinkResult::Ok;
    }
    Room buffer = TakeRoom(room);
    if (room > 0 && buffer.bytes == nullptr) {
        MessageHeader answer;
        answer.type = MessageType::Completion;
        answer.id = header.id;
        answer.error = ERROR_NOT_ENOUGH_MEMORY;
        return usb_remote::SendMessage(m_socket.Get(), answer) == LinkResult::Ok;
    }
    const auto it = m_running.try_emplace(header.id).first;
    Running& running = it->second;
    running.room = std::move(buffer);
    running.roomBytes = room;
    running.request =
        std::make_shared<UsbRequest>(header.kind, header.pipe, bIn ? running.room.bytes.get() : nullptr,
                                     payload.data(), header.length, nullptr, m_completed);
    m_pendingBytes += room;
    m_backend->Submit(running.request);
    // A request the backend answered at once is answered on this turn; a later completion comes
    // through the signal.
    return !running.request->IsDone() || SendCompletion(it);
}

UsbRemoteSession::Room UsbRemoteSession::TakeRoom(std::size_t bytes) {
    if (bytes == 0) {
        return {};
    }
    for (auto it = m_spareRooms.begin(); it != m_spareRooms.end(); ++it) {
        if (it->capacity >= bytes) {
            Room room = std::move(*it);
            m_spareRooms.erase(it);
            return room;
        }
    }
    // Not value-initialised: the backend writes what it delivers, and only that is sent.
    Room room;
    room.bytes.reset(new (std::nothrow) BYTE[bytes]);
    room.capacity = room.bytes != nullptr ? bytes : 0;
    return room;
}

void UsbRemoteSession::KeepRoom(Room room) {
    if (room.bytes == nullptr) {
        return;
    }
    if (m_spareRooms.size() >= kMaxSpareRooms) {
        // The smallest goes.
        auto smallest =
            std::min_element(m_spareRooms.begin(), m_spareRooms.end(),
                             [](const Room& a, const Room& b) { return a.capacity < b.capacity; });
        if (smallest->capacity >= room.capacity) {
            return;
        }
        *smallest = std::move(room);
        return;
    }
    m_spareRooms.push_back(std::move(room));
}

void UsbRemoteSession::Abort(std::uint64_t id) {
    const auto found = m_running.find(id);
    if (found == m_running.end()) {
        return; // completed already; its completion is on its way, and the client ignores it
    }
    // Finished before its buffer goes: a backend completing it on another thread now finds it
    // done instead of writing into freed memory.
    std::shared_ptr<UsbRequest> request = found->second.request;
    const bool bAborted = request->Finish(ERROR_OPERATION_ABORTED);
    m_pendingBytes -= found->second.roomBytes;
    // The room goes with the entry, not back to the spares: a backend that still holds the
    // request may not have let go of it yet.
    m_running.erase(found);
    if (bAborted) {
        m_backend->Abort(request);
    }
}

bool UsbRemoteSession::SendCompletions() {
    for (auto it = m_running.begin(); it != m_running.end();) {
        if (!it->second.request->IsDone()) {
            ++it;
            continue;
        }
        const auto next = std::next(it);
        if (!SendCompletion(it)) {
            return false;
        }
        it = next;
    }
    return true;
}

bool UsbRemoteSession::SendCompletion(std::map<std::uint64_t, Running>::iterator running) {
    const UsbRequest& request = *running->second.request;
    MessageHeader header;
    header.type = MessageType::Completion;
    header.id = running->first;
    header.error = request.Error();
    header.length = request.BytesTransferred();
    std::span<const BYTE> payload;
    if (request.Kind() == UsbRequestKind::BulkIn) {
        // The request never counts more than its length, which is the room's size.
        payload = std::span<const BYTE>(running->second.room.bytes.get(),
                                        std::min<std::size_t>(header.length, running->second.roomBytes));
    }
    if (usb_remote::SendMessage(m_socket.Get(), header, payload) != LinkResult::Ok) {
        return false;
    }
    m_pendingBytes -= running->second.roomBytes;
    // Done, the request writes no more: its room serves the next one.
    KeepRoom(std::move(running->second.room));
    m_running.erase(running);
    return true;
}

bool UsbRemoteSession::Answer(MessageType type, std::uint64_t id, DWORD error) {
    MessageHeader header;
    header.type = type;
    header.id = id;
    header.error = error;
    return usb_remote::SendMessage(m_socket.Get(), header) == LinkResult::Ok;
}

void UsbRemoteSession::UndoClient() {
    std::map<std::uint64_t, Running> running = std::move(m_running);
    m_running.clear();
    m_pendingBytes = 0;
    for (auto& [id, entry] : running) {
        if (entry.request->Finish(ERROR_OPERATION_ABORTED)) {
            m_backend->Abort(entry.request);
        }
    }
    for (; m_openHandles > 0; --m_openHandles) {
        m_backend->Close();
    }
}

} // namespace platform
