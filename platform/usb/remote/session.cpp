#include "platform/usb/remote/session.h"

#include <poll.h>

#include <cerrno>

#include "platform/core/handle_table.h"
#include "platform/kernel32/sync/events.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

using usb_remote::LinkResult;
using usb_remote::Message;
using usb_remote::MessageHeader;
using usb_remote::MessageType;

// Every bulk-in request of a client has its room allocated here: together they stay below this.
constexpr std::size_t kMaxPendingBytes = 4 * std::size_t{usb_remote::kMaxUsbTransferBytes};

// A manual-reset event of the process, kept by reference only.
std::shared_ptr<Event> MakeSignal() {
    HANDLE handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (handle == nullptr) {
        return nullptr;
    }
    std::shared_ptr<Event> event = HandleTable::Instance().LookupAs<Event>(handle);
    ::CloseHandle(handle);
    return event;
}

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
    m_completed = MakeSignal();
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
            Message message;
            if (usb_remote::ReceiveMessage(m_socket.Get(), &message) != LinkResult::Ok || !Handle(message)) {
                break;
            }
        }
    }
    UndoClient();
    m_socket = UniqueFd();
    m_bFinished = true;
}

bool UsbRemoteSession::Handle(const Message& message) {
    if (!m_bGreeted) {
        return message.header.type == MessageType::Hello && Greet(message);
    }
    switch (message.header.type) {
    case MessageType::Open:
        return OpenClientHandle(message);
    case MessageType::Close:
        CloseClientHandle();
        return true;
    case MessageType::Submit:
        return Submit(message);
    case MessageType::Abort:
        Abort(message.header.id);
        return true;
    default:
        return false; // answers and a second hello are not the client's to send
    }
}

bool UsbRemoteSession::Greet(const Message& message) {
    const bool served = message.header.length == usb_remote::kProtocolVersion &&
                        EqualsNoCase(usb_remote::HelloPath(message.payload), m_devicePath);
    if (!Answer(MessageType::HelloAnswer, 0, served ? 0 : ERROR_FILE_NOT_FOUND) || !served) {
        return false;
    }
    m_bGreeted = true;
    return true;
}

bool UsbRemoteSession::OpenClientHandle(const Message& message) {
    const DWORD error = m_backend->Open();
    if (error == 0) {
        ++m_openHandles;
    }
    return Answer(MessageType::OpenAnswer, message.header.id, error);
}

void UsbRemoteSession::CloseClientHandle() {
    if (m_openHandles == 0) {
        return; // the client closes only what it opened; a stray close must not reach the backend
    }
    --m_openHandles;
    m_backend->Close();
}

bool UsbRemoteSession::Submit(const Message& message) {
    const MessageHeader& header = message.header;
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
    Running& running = m_running[header.id];
    running.buffer.resize(room);
    running.request =
        std::make_shared<UsbRequest>(header.kind, header.pipe, bIn ? running.buffer.data() : nullptr,
                                     message.payload.data(), header.length, nullptr, m_completed);
    m_pendingBytes += room;
    // May complete at once; the signal brings the completion back on the next turn.
    m_backend->Submit(running.request);
    return true;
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
    m_pendingBytes -= found->second.buffer.size();
    m_running.erase(found);
    if (bAborted) {
        m_backend->Abort(request);
    }
}

bool UsbRemoteSession::SendCompletions() {
    for (auto it = m_running.begin(); it != m_running.end();) {
        const UsbRequest& request = *it->second.request;
        if (!request.IsDone()) {
            ++it;
            continue;
        }
        MessageHeader header;
        header.type = MessageType::Completion;
        header.id = it->first;
        header.error = request.Error();
        header.length = request.BytesTransferred();
        std::span<const BYTE> payload;
        if (request.Kind() == UsbRequestKind::BulkIn) {
            payload = std::span<const BYTE>(it->second.buffer.data(), header.length);
        }
        if (usb_remote::SendMessage(m_socket.Get(), header, payload) != LinkResult::Ok) {
            return false;
        }
        m_pendingBytes -= it->second.buffer.size();
        it = m_running.erase(it);
    }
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
