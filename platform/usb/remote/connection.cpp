// RemoteUsbConnection: the hello, opens and closes, submitting and reading the answers inline for
// a moment, aborts and the wait for them, the reader thread, completions, and the server gone.
#include "platform/usb/remote/connection.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "platform/winapi/errors.h"

namespace platform {
namespace {

using usb_remote::LinkResult;
using usb_remote::MessageType;

// How long a submitting thread reads the answers itself. A device answers a command block or a
// chunk well within it; a read that waits for paper or for the device's pace is the reader
// thread's after it, so that an overlapped call returns while its request still runs.
constexpr auto kInlineReadTime = std::chrono::milliseconds(10);

} // namespace

std::shared_ptr<RemoteUsbConnection> RemoteUsbConnection::Connect(std::u16string_view devicePath) {
    UniqueFd socket = usb_remote::ConnectToServer(devicePath);
    if (socket.Get() < 0) {
        return nullptr;
    }
    usb_remote::HelloMessage hello;
    hello.devicePath = devicePath;
    if (usb_remote::SendMessage(socket.Get(), hello) != LinkResult::Ok) {
        return nullptr;
    }
    // The socket's receive time-out bounds this wait.
    usb_remote::HelloAnswerMessage answer;
    UniqueFd memory;
    if (usb_remote::ReceiveHelloAnswer(socket.Get(), &answer, &memory) != LinkResult::Ok ||
        answer.error != 0) {
        return nullptr;
    }
    usb_remote::TransferArea area = usb_remote::TransferArea::MapReceived(std::move(memory));
    if (!area.IsValid()) {
        return nullptr;
    }
    return std::make_shared<RemoteUsbConnection>(std::move(socket), std::move(area));
}

RemoteUsbConnection::RemoteUsbConnection(UniqueFd socket, usb_remote::TransferArea area)
    : m_socket(std::move(socket)), m_area(std::move(area)) {}

void RemoteUsbConnection::SetGoneHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onGone = std::move(handler);
}

bool RemoteUsbConnection::Start() {
    if (!m_wake.IsValid()) {
        Shutdown();
        Die();
        return false;
    }
    try {
        std::thread([self = shared_from_this()] { self->Read(); }).detach();
    } catch (const std::system_error&) {
        Shutdown();
        Die();
        return false;
    }
    return true;
}

void RemoteUsbConnection::Shutdown() {
    ::shutdown(m_socket.Get(), SHUT_RDWR);
}

DWORD RemoteUsbConnection::Open() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_bGone) {
        return ERROR_FILE_NOT_FOUND;
    }
    const std::uint64_t id = m_nextId++;
    m_openAnswers[id];
    lock.unlock();
    WakeReader();
    const bool sent = Send(usb_remote::OpenMessage{id});
    lock.lock();
    const bool answered =
        sent && m_answered.wait_for(lock, std::chrono::milliseconds(usb_remote::kLinkTimeoutMs),
                                    [&] { return m_bGone || m_openAnswers[id].has_value(); });
    const std::optional<DWORD> error = m_openAnswers[id];
    m_openAnswers.erase(id);
    if (error.has_value()) {
        return *error;
    }
    lock.unlock();
    if (!answered) {
        Shutdown(); // a server that does not answer in that time is not going to
    }
    return ERROR_FILE_NOT_FOUND;
}

void RemoteUsbConnection::Close() {
    Send(usb_remote::CloseMessage{});
}

void RemoteUsbConnection::Submit(const std::shared_ptr<UsbRequest>& request) {
    if (!IsKnownUsbRequestKind(request->Kind()) || request->Length() > usb_remote::kMaxUsbTransferBytes) {
        request->Finish(ERROR_INVALID_PARAMETER);
        return;
    }
    usb_remote::SubmitMessage submit;
    submit.kind = request->Kind();
    submit.pipe = request->Pipe();
    submit.length = request->Length();
    submit.outData = request->OutData();
    bool bInline = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bGone) {
            request->Finish(ERROR_DEVICE_NOT_CONNECTED);
            return;
        }
        submit.id = m_nextId++;
        // Listed before it is sent: the completion may come back before the send returns.
        m_running[submit.id] = request;
        // Never waits here: the reader thread takes this lock while it holds the read lock.
        if (!m_bInlineReader && m_readMutex.try_lock()) {
            m_bInlineReader = true;
            bInline = true;
        }
    }
    if (!bInline) {
        WakeReader();
    }
    if (!SendSubmit(submit)) {
        // The reader sees the end too and completes the request with the others.
        Shutdown();
    }
    if (bInline) {
        ReadInline(*request);
    }
}

void RemoteUsbConnection::ReadInline(const UsbRequest& request) {
    const auto deadline = std::chrono::steady_clock::now() + kInlineReadTime;
    bool bEnded = false;
    while (!request.IsDone()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        if (m_stream.HoldsMessage()) {
            if (!ReadOne()) {
                bEnded = true;
                break;
            }
            continue;
        }
        pollfd fd{m_socket.Get(), POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left.count()) + 1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        if (!ReadOne()) {
            bEnded = true;
            break;
        }
    }
    if (!bEnded && !ReadHeld()) {
        bEnded = true;
    }
    bool bWake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bInlineReader = false;
        bWake = ReaderOwesAnswers();
    }
    m_readMutex.unlock();
    if (bEnded) {
        Shutdown();
        Die();
    } else if (bWake) {
        WakeReader();
    }
}

void RemoteUsbConnection::Abort(const std::shared_ptr<UsbRequest>& request) {
    usb_remote::AbortMessage abort;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_running.begin();
        while (it != m_running.end() && it->second != request) {
            ++it;
        }
        if (it == m_running.end() || m_bGone) {
            return;
        }
        abort.id = it->first;
        m_running.erase(it);
        m_aborting[abort.id] = request.get();
    }
    WakeReader();
    if (!Send(abort)) {
        Shutdown(); // the reader sees the end, and nobody waits for the answer
    }
}

void RemoteUsbConnection::AwaitAborted(const std::vector<std::shared_ptr<UsbRequest>>& requests) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool bAnswered =
        m_answered.wait_for(lock, std::chrono::milliseconds(usb_remote::kLinkTimeoutMs), [&] {
            return m_bGone || std::none_of(m_aborting.begin(), m_aborting.end(), [&](const auto& aborting) {
                       return std::any_of(requests.begin(), requests.end(), [&](const auto& request) {
                           return request.get() == aborting.second;
                       });
                   });
        });
    // Given up or not, these are not waited for again.
    std::erase_if(m_aborting, [&](const auto& aborting) {
        return std::any_of(requests.begin(), requests.end(),
                           [&](const auto& request) { return request.get() == aborting.second; });
    });
    lock.unlock();
    if (!bAnswered) {
        Shutdown(); // a server that does not answer in that time is not going to
    }
}

template <class Record> bool RemoteUsbConnection::Send(const Record& record) {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    return usb_remote::SendMessage(m_socket.Get(), record) == LinkResult::Ok;
}

bool RemoteUsbConnection::SendSubmit(usb_remote::SubmitMessage submit) {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    // Read under the send lock, so that the counts reach the server in the order they were read:
    // a count that went back would read as a broken client.
    submit.consumed = m_consumed.load();
    return usb_remote::SendMessage(m_socket.Get(), submit) == LinkResult::Ok;
}

void RemoteUsbConnection::Read() {
    for (;;) {
        // No time-out: a read may rightly wait for the device as long as the host lets it; the
        // wait ends when the server answers or goes, or when the connection is shut down. While
        // nothing is owed, the socket is watched only for its end, so that answers read inline
        // wake nobody here.
        bool bWatch = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            bWatch = ReaderOwesAnswers();
        }
        pollfd fds[2] = {{m_socket.Get(), static_cast<short>((bWatch ? POLLIN : 0) | POLLRDHUP), 0},
                         {m_wake.Descriptor(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[1].revents != 0) {
            m_wake.Take();
        }
        const short ended = POLLHUP | POLLERR | POLLRDHUP | POLLNVAL;
        if ((fds[0].revents & ended) != 0) {
            // What the server sent before it went is still read, then the link ends.
            std::lock_guard<std::mutex> read(m_readMutex);
            while (ReadOne()) {
            }
            break;
        }
        if ((fds[0].revents & POLLIN) == 0) {
            continue;
        }
        // A submitting thread that reads inline holds the lock for a moment at most; it may read
        // the message meanwhile, so only one still waiting is read.
        std::lock_guard<std::mutex> read(m_readMutex);
        pollfd ready{m_socket.Get(), POLLIN, 0};
        if (::poll(&ready, 1, 0) == 1 && (!ReadOne() || !ReadHeld())) {
            break;
        }
    }
    Shutdown();
    Die();
}

bool RemoteUsbConnection::ReadOne() {
    usb_remote::MessageHeader header;
    return m_stream.Receive(m_socket.Get(), &header, &m_record) == LinkResult::Ok &&
           Dispatch(header.type, m_record.Bytes());
}

bool RemoteUsbConnection::ReadHeld() {
    while (m_stream.HoldsMessage()) {
        if (!ReadOne()) {
            return false;
        }
    }
    return true;
}

bool RemoteUsbConnection::ReaderOwesAnswers() const {
    if (m_bGone) {
        return false;
    }
    if (!m_bInlineReader && !m_running.empty()) {
        return true;
    }
    return !m_aborting.empty() || std::any_of(m_openAnswers.begin(), m_openAnswers.end(),
                                              [](const auto& open) { return !open.second.has_value(); });
}

void RemoteUsbConnection::WakeReader() {
    m_wake.Add(1);
}

bool RemoteUsbConnection::Dispatch(MessageType type, std::span<const BYTE> record) {
    switch (type) {
    case MessageType::OpenAnswer: {
        usb_remote::OpenAnswerMessage answer;
        if (!usb_remote::DecodeMessage(record, &answer)) {
            return false;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_openAnswers.find(answer.id);
        if (it != m_openAnswers.end()) {
            it->second = answer.error;
            m_answered.notify_all();
        }
        return true;
    }
    case MessageType::Aborted: {
        usb_remote::AbortedMessage aborted;
        if (!usb_remote::DecodeMessage(record, &aborted)) {
            return false;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_aborting.erase(aborted.id);
        m_answered.notify_all();
        return true;
    }
    case MessageType::Completion: {
        usb_remote::CompletionMessage completion;
        return usb_remote::DecodeMessage(record, &completion) && Complete(completion);
    }
    default:
        return false;
    }
}

bool RemoteUsbConnection::Complete(const usb_remote::CompletionMessage& completion) {
    const bool bRead = completion.kind == UsbRequestKind::BulkIn;
    if (bRead && !m_area.Holds(completion.offset, completion.transferred)) {
        return false;
    }
    std::shared_ptr<UsbRequest> request;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_running.find(completion.id);
        if (it != m_running.end()) {
            request = std::move(it->second);
            m_running.erase(it);
        }
    }
    // A request aborted by the host meanwhile takes nothing.
    if (request != nullptr && request->Kind() == UsbRequestKind::BulkIn) {
        request->Receive(bRead ? m_area.Bytes() + completion.offset : nullptr,
                         bRead ? completion.transferred : 0, completion.error);
    } else if (request != nullptr) {
        request->Finish(completion.error, completion.transferred);
    }
    if (bRead) {
        m_consumed.fetch_add(1);
    }
    return true;
}

void RemoteUsbConnection::Die() {
    std::map<std::uint64_t, std::shared_ptr<UsbRequest>> running;
    std::function<void()> onGone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bGone) {
            return;
        }
        m_bGone = true;
        running = std::move(m_running);
        m_running.clear();
        onGone = std::move(m_onGone);
        m_answered.notify_all();
    }
    if (onGone) {
        onGone();
    }
    for (auto& [id, request] : running) {
        request->Finish(ERROR_DEVICE_NOT_CONNECTED);
    }
}

} // namespace platform
