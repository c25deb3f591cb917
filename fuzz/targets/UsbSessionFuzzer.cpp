// The serving side of the USB link as a client process drives it: each step of the input is one
// message the client sends (a hello, an open, a close, a submit with its kind, pipe, length, the
// completions it claims to have taken and its bulk-out bytes, an abort, a message of any type
// with any record, or raw bytes), written into one connection of a session in front of a backend
// of this target. The backend completes a request at once or keeps it running, as the input's
// first bytes say, and stops the process when the session closes a handle it never opened. A
// read is answered with a few bytes, as a device answers a short read: what the session hands
// out is the room, and every completion it sends must name bytes inside the transfer area. The
// stream ends with the client's end of the socket; the session then undoes what the client left
// behind.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/core/ipc/ipc_fields.h"
#include "platform/core/unique_fd.h"
#include "platform/usb/backend.h"
#include "platform/usb/remote/protocol.h"
#include "platform/usb/remote/session.h"

namespace {

namespace link = platform::usb_remote;
using platform::UsbRequest;
using platform::UsbRequestKind;

constexpr char16_t kDevicePath[] =
    u"\\\\?\\usb#vid_f2c4&pid_01b3#fuzz#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
constexpr std::size_t kMaxSteps = 64;
// A bound for the session's reading of one input; it takes milliseconds.
constexpr int kHangUpWaitMs = 30000;

// Plays the device: a read receives as many bytes as it asks for, a write takes them all; the
// requests whose bit the pattern sets stay running until the session aborts them.
class FuzzBackend final : public platform::UsbBackend {
public:
    explicit FuzzBackend(std::uint64_t pending) : m_pending(pending) {}

    ~FuzzBackend() override {
        if (m_open != 0) {
            std::abort(); // the session left a handle open on the backend
        }
    }

    DWORD Open() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_open;
        return 0;
    }
    void Close() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_open == 0) {
            std::abort(); // a close the backend never admitted
        }
        --m_open;
    }
    void Submit(const std::shared_ptr<UsbRequest>& request) override {
        const std::size_t index = m_submitted++;
        if (index < 64 && (m_pending >> index & 1) != 0) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_running.push_back(request);
            return;
        }
        if (request->Kind() == UsbRequestKind::BulkIn) {
            request->Receive(kAnswer, static_cast<DWORD>(sizeof kAnswer));
        } else {
            request->Finish(0, request->Length());
        }
    }
    void Abort(const std::shared_ptr<UsbRequest>& request) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::erase(m_running, request);
    }

private:
    static constexpr BYTE kAnswer[64] = {0xA5};

    const std::uint64_t m_pending;
    std::size_t m_submitted = 0;
    std::mutex m_mutex;
    std::size_t m_open = 0;
    std::vector<std::shared_ptr<UsbRequest>> m_running;
};

std::uint32_t WordOf(fuzz::FuzzInput& input) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        word |= static_cast<std::uint32_t>(input.Byte()) << (8 * i);
    }
    return word;
}

template <class Record> void Append(std::vector<BYTE>& stream, const Record& record) {
    const std::vector<BYTE> bytes = link::EncodeMessage(record);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
}

void AppendHello(std::vector<BYTE>& stream, std::uint32_t version, std::u16string_view path) {
    link::HelloMessage hello;
    hello.version = version;
    hello.devicePath = path;
    Append(stream, hello);
}

// The bytes the client sends: a hello first unless the input writes its own.
std::vector<BYTE> ClientStream(fuzz::FuzzInput& input, std::uint8_t flags) {
    std::vector<BYTE> stream;
    if ((flags & 1) == 0) {
        AppendHello(stream, link::kProtocolVersion, kDevicePath);
    }
    for (std::size_t steps = 0; steps < kMaxSteps && !input.Empty(); ++steps) {
        const std::uint64_t id = input.Byte() % 8;
        switch (input.Byte() % 7) {
        case 0:
            Append(stream, link::OpenMessage{id});
            break;
        case 1:
            Append(stream, link::CloseMessage{});
            break;
        case 2: {
            link::SubmitMessage submit;
            submit.id = id;
            submit.kind = static_cast<UsbRequestKind>(input.Byte() % 4);
            submit.pipe = static_cast<platform::UsbPipe>(1 + input.Byte() % 2);
            const std::uint8_t scale = input.Byte();
            submit.length = (WordOf(input) & 0xFFFF) << (scale % 8);
            submit.consumed = input.Byte();
            // Any kind may carry bytes: only a bulk-out's, as many as its length, are the client's
            // to send.
            submit.outData = input.Chunk();
            if (submit.kind == UsbRequestKind::BulkOut) {
                submit.length = static_cast<std::uint32_t>(submit.outData.size());
            }
            Append(stream, submit);
            break;
        }
        case 3:
            Append(stream, link::AbortMessage{id});
            break;
        case 4: { // any type, any record
            const auto type = static_cast<link::MessageType>(input.Byte());
            const auto record = input.Chunk();
            const std::vector<BYTE> header =
                platform::ipc::Encode(link::MessageHeader{type, static_cast<std::uint32_t>(record.size())});
            stream.insert(stream.end(), header.begin(), header.end());
            stream.insert(stream.end(), record.begin(), record.end());
            break;
        }
        case 5:
            AppendHello(stream, WordOf(input), fuzz::FuzzInput::Wide(input.Chunk()));
            break;
        default: {
            const auto raw = input.Chunk();
            stream.insert(stream.end(), raw.begin(), raw.end());
            break;
        }
        }
    }
    return stream;
}

// Stops the process at a completion whose bytes would lie outside the transfer area.
void CheckAnswers(std::span<const BYTE> answers) {
    while (answers.size() >= link::kMessageHeaderBytes) {
        link::MessageHeader header;
        if (!link::DecodeMessageHeader(answers.first(link::kMessageHeaderBytes), &header)) {
            std::abort(); // the session sent what the client cannot read
        }
        answers = answers.subspan(link::kMessageHeaderBytes);
        if (header.bytes > answers.size()) {
            return; // the rest did not fit the socket
        }
        link::CompletionMessage completion;
        if (header.type == link::MessageType::Completion &&
            link::DecodeMessage(answers.first(header.bytes), &completion) &&
            completion.kind == UsbRequestKind::BulkIn &&
            (completion.offset > link::kTransferAreaBytes ||
             completion.transferred > link::kTransferAreaBytes - completion.offset)) {
            std::abort();
        }
        answers = answers.subspan(header.bytes);
    }
}

// Sends what the socket takes of the bytes; stops at the session's end of the connection.
std::size_t Send(int socket, std::span<const BYTE> bytes, int flags) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t wrote = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | flags);
        if (wrote <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(wrote);
    }
    return sent;
}

// One thread serves every input's session: a thread started and ended for each input cost more
// than the input, as the sanitizer maps and unmaps every thread's own memory.
class SessionThread {
public:
    static SessionThread& Instance() {
        static auto* thread = new SessionThread; // never destroyed: the process ends with it waiting
        return *thread;
    }

    void Serve(platform::UsbRemoteSession& session) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_session = &session;
        m_changed.notify_all();
    }

    // Waits till the session has ended.
    void Finish() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_session == nullptr; });
    }

private:
    SessionThread() {
        std::thread([this] { Run(); }).detach();
    }

    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_session != nullptr; });
            platform::UsbRemoteSession* session = m_session;
            lock.unlock();
            session->Serve(); // a session that cannot run closes its end at once
            lock.lock();
            m_session = nullptr;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    platform::UsbRemoteSession* m_session = nullptr;
};

int StopDescriptor() {
    static const int stop = ::eventfd(0, EFD_CLOEXEC); // never set: the client ends each session
    return stop;
}

} // namespace

// Every input's session makes and drops its buffers and records at once: filling each new block
// and cycling freed ones through a large quarantine cost more than the session's own work. Both only help to
// find use of memory that is uninitialised or long freed (a smaller quarantine finds fewer late uses of freed
// memory); the address checks stay. Freed memory stays with the process instead of going back to the system,
// whose unmapping costs more than the input.
extern "C" const char* __asan_default_options() {
    return "max_malloc_fill_size=0:quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint8_t flags = input.Byte();
    std::uint64_t pending = 0;
    for (int i = 0; i < 8; ++i) {
        pending |= static_cast<std::uint64_t>(input.Byte()) << (8 * i);
    }
    const std::vector<BYTE> stream = ClientStream(input, flags);

    int sockets[2] = {-1, -1};
    if (StopDescriptor() < 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        return 0;
    }
    platform::UniqueFd client(sockets[0]);
    auto backend = std::make_shared<FuzzBackend>(pending);
    {
        platform::UsbRemoteSession session(platform::UniqueFd(sockets[1]), kDevicePath, backend,
                                           StopDescriptor());
        // As much of the stream as the socket takes waits there before the session starts, so
        // that the serving thread reads without waiting for this one: under load every hand-over between
        // the two costs more than an input's work.
        std::size_t sent = Send(client.Get(), stream, MSG_DONTWAIT);
        SessionThread::Instance().Serve(session);
        if (sent < stream.size()) {
            sent += Send(client.Get(), std::span(stream).subspan(sent), 0);
        }
        ::shutdown(client.Get(), SHUT_WR);
        // The session hangs up once it has read the stream; its answers, far fewer than the
        // socket's buffer holds, wait there till then and are read in one go.
        pollfd hangUp{client.Get(), POLLRDHUP, 0};
        ::poll(&hangUp, 1, kHangUpWaitMs);
        std::vector<BYTE> answers;
        BYTE read[4096];
        for (ssize_t got = 0; (got = ::read(client.Get(), read, sizeof read)) > 0;) {
            answers.insert(answers.end(), read, read + got);
        }
        // The session closed its end as it ended, which ended the reads above.
        SessionThread::Instance().Finish();
        CheckAnswers(answers);
    }
    return 0;
}
