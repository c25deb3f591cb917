// UsbRemoteSession: the greeting and the transfer area, the client's opens, closes, submits and
// aborts played on the backend, the completions sent back, and what the client left undone.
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
using usb_remote::MessageType;

// Decodes the record as the type's and hands it on; false when it does not decode.
template <class Record, class Handler> bool Decoded(std::span<const BYTE> bytes, Handler&& handle) {
    Record record;
    return usb_remote::DecodeMessage(bytes, &record) && handle(record);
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

bool UsbRemoteSession::Serve() {
    m_completed = MakeManualResetEvent();
    if (m_completed == nullptr) {
        m_socket = UniqueFd();
        m_bFinished = true;
        return false;
    }
    Run();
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
        if (fds[0].revents != 0 && !HandleMessages()) {
            break;
        }
    }
    UndoClient();
    m_socket = UniqueFd();
    m_bFinished = true;
}

bool UsbRemoteSession::HandleMessages() {
    // The messages read ahead whole with this one are handled now: the socket's poll would not
    // announce them.
    do {
        usb_remote::MessageHeader header;
        if (m_stream.Receive(m_socket.Get(), &header, &m_record) != LinkResult::Ok ||
            !Handle(header.type, m_record.Bytes())) {
            return false;
        }
    } while (m_stream.HoldsMessage());
    return true;
}

bool UsbRemoteSession::Handle(MessageType type, std::span<const BYTE> record) {
    if (!m_bGreeted) {
        return type == MessageType::Hello &&
               Decoded<usb_remote::HelloMessage>(record, [&](const auto& hello) { return Greet(hello); });
    }
    switch (type) {
    case MessageType::Open:
        return Decoded<usb_remote::OpenMessage>(record,
                                                [&](const auto& open) { return OpenClientHandle(open); });
    case MessageType::Close:
        return Decoded<usb_remote::CloseMessage>(record, [&](const auto&) {
            CloseClientHandle();
            return true;
        });
    case MessageType::Submit:
        return Decoded<usb_remote::SubmitMessage>(record, [&](const auto& submit) { return Submit(submit); });
    case MessageType::Abort:
        return Decoded<usb_remote::AbortMessage>(record, [&](const auto& abort) { return Abort(abort.id); });
    default:
        return false; // answers and a second hello are not the client's to send
    }
}

bool UsbRemoteSession::Greet(const usb_remote::HelloMessage& hello) {
    const bool served =
        hello.version == usb_remote::kProtocolVersion && EqualsNoCase(hello.devicePath, m_devicePath);
    if (!served) {
        Answer(usb_remote::HelloAnswerMessage{ERROR_FILE_NOT_FOUND});
        return false;
    }
    m_area = usb_remote::TransferArea::Create();
    if (!m_area.IsValid()) {
        Answer(usb_remote::HelloAnswerMessage{ERROR_NOT_ENOUGH_MEMORY});
        return false;
    }
    if (usb_remote::SendHelloAnswer(m_socket.Get(), usb_remote::HelloAnswerMessage{}, m_area.Descriptor()) !=
        LinkResult::Ok) {
        return false;
    }
    m_bGreeted = true;
    return true;
}

bool UsbRemoteSession::OpenClientHandle(const usb_remote::OpenMessage& open) {
    const DWORD error = m_backend->Open();
    if (error == 0) {
        ++m_openHandles;
    }
    return Answer(usb_remote::OpenAnswerMessage{open.id, error});
}

void UsbRemoteSession::CloseClientHandle() {
    if (m_openHandles == 0) {
        return; // the client closes only what it opened; a stray close must not reach the backend
    }
    --m_openHandles;
    m_backend->Close();
}

bool UsbRemoteSession::Submit(const usb_remote::SubmitMessage& submit) {
    if (m_running.contains(submit.id) || !m_rooms.Consumed(submit.consumed)) {
        return false; // the client reused the id of a running request, or miscounts its reads
    }
    const bool bIn = submit.kind == UsbRequestKind::BulkIn;
    if (m_running.size() >= usb_remote::kMaxPendingRequests ||
        (bIn && m_rooms.TakenRooms() >= 2 * usb_remote::kMaxPendingRequests)) {
        return Refuse(submit, ERROR_NOT_ENOUGH_QUOTA);
    }
    std::optional<std::uint64_t> room;
    if (bIn) {
        room = m_rooms.Take(submit.length);
        if (!room.has_value()) {
            return Refuse(submit, ERROR_NOT_ENOUGH_QUOTA);
        }
    }
    const auto it = m_running.try_emplace(submit.id).first;
    Running& running = it->second;
    running.room = room;
    running.request =
        std::make_shared<UsbRequest>(submit.kind, submit.pipe, bIn ? m_area.Bytes() + *room : nullptr,
                                     submit.outData.data(), submit.length, nullptr, m_completed);
    m_backend->Submit(running.request);
    // A request the backend answered at once is answered on this turn; a later completion comes
    // through the signal.
    return !running.request->IsDone() || SendCompletion(it);
}

bool UsbRemoteSession::Refuse(const usb_remote::SubmitMessage& submit, DWORD error) {
    usb_remote::CompletionMessage answer;
    answer.id = submit.id;
    answer.kind = submit.kind;
    answer.error = error;
    if (submit.kind == UsbRequestKind::BulkIn) {
        m_rooms.Sent(std::nullopt);
    }
    return Answer(answer);
}

bool UsbRemoteSession::Abort(std::uint64_t id) {
    const auto found = m_running.find(id);
    if (found != m_running.end()) {
        // Finished before its buffer goes: a backend completing it on another thread now finds it
        // done instead of writing into freed memory.
        std::shared_ptr<UsbRequest> request = found->second.request;
        const bool bAborted = request->Finish(ERROR_OPERATION_ABORTED);
        // Once finished, the request writes into its room no more (a completion takes the
        // request's lock, and finds it done), so the room is free again.
        if (found->second.room.has_value()) {
            m_rooms.Give(*found->second.room);
        }
        m_running.erase(found);
        if (bAborted) {
            m_backend->Abort(request);
            // What the device moved before the cancel must be in line before the client's next
            // request is played: this client's messages wait for the transfer to come back.
            m_backend->AwaitAborted({request});
        }
    }
    // Answered also when it completed already: the client waits for the answer alone.
    return Answer(usb_remote::AbortedMessage{id});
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
    usb_remote::CompletionMessage completion;
    completion.id = running->first;
    completion.kind = request.Kind();
    completion.error = request.Error();
    completion.transferred = request.BytesTransferred();
    if (running->second.room.has_value()) {
        completion.offset = *running->second.room;
    }
    if (!Answer(completion)) {
        return false;
    }
    // The room holds the read's bytes until the client says it has taken them.
    if (request.Kind() == UsbRequestKind::BulkIn) {
        m_rooms.Sent(running->second.room);
    }
    m_running.erase(running);
    return true;
}

template <class Record> bool UsbRemoteSession::Answer(const Record& record) {
    return usb_remote::SendMessage(m_socket.Get(), record) == LinkResult::Ok;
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
