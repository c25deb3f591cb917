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
    if (!served) {
        Answer(MessageType::HelloAnswer, 0, ERROR_FILE_NOT_FOUND);
        return false;
    }
    m_area = usb_remote::TransferArea::Create();
    if (!m_area.IsValid()) {
        Answer(MessageType::HelloAnswer, 0, ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    MessageHeader answer;
    answer.type = MessageType::HelloAnswer;
    if (usb_remote::SendMessageWithDescriptor(m_socket.Get(), answer, m_area.Descriptor()) !=
        LinkResult::Ok) {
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
    if (m_running.contains(header.id) || !m_rooms.Consumed(header.consumed)) {
        return false; // the client reused the id of a running request, or miscounts its reads
    }
    const bool bIn = header.kind == UsbRequestKind::BulkIn;
    if (m_running.size() >= usb_remote::kMaxPendingRequests ||
        (bIn && m_rooms.TakenRooms() >= 2 * usb_remote::kMaxPendingRequests)) {
        return Refuse(header, ERROR_NOT_ENOUGH_QUOTA);
    }
    std::optional<std::uint64_t> room;
    if (bIn) {
        room = m_rooms.Take(header.length);
        if (!room.has_value()) {
            return Refuse(header, ERROR_NOT_ENOUGH_QUOTA);
        }
    }
    const auto it = m_running.try_emplace(header.id).first;
    Running& running = it->second;
    running.room = room;
    running.request =
        std::make_shared<UsbRequest>(header.kind, header.pipe, bIn ? m_area.Bytes() + *room : nullptr,
                                     payload.data(), header.length, nullptr, m_completed);
    m_backend->Submit(running.request);
    // A request the backend answered at once is answered on this turn; a later completion comes
    // through the signal.
    return !running.request->IsDone() || SendCompletion(it);
}

bool UsbRemoteSession::Refuse(const MessageHeader& header, DWORD error) {
    MessageHeader answer;
    answer.type = MessageType::Completion;
    answer.id = header.id;
    answer.kind = header.kind;
    answer.error = error;
    if (header.kind == UsbRequestKind::BulkIn) {
        m_rooms.Sent(std::nullopt);
    }
    return usb_remote::SendMessage(m_socket.Get(), answer) == LinkResult::Ok;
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
    // Once finished, the request writes into its room no more (a completion takes the request's
    // lock, and finds it done), so the room is free again.
    if (found->second.room.has_value()) {
        m_rooms.Give(*found->second.room);
    }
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
    header.kind = request.Kind();
    header.error = request.Error();
    header.length = request.BytesTransferred();
    if (running->second.room.has_value()) {
        header.offset = *running->second.room;
    }
    if (usb_remote::SendMessage(m_socket.Get(), header) != LinkResult::Ok) {
        return false;
    }
    // The room holds the read's bytes until the client says it has taken them.
    if (request.Kind() == UsbRequestKind::BulkIn) {
        m_rooms.Sent(running->second.room);
    }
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
