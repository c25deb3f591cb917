// The COM channel's socket framing as a client's connection reads it from a hostile local server:
// the client makes one call on a connection of its own; once the server side has read that
// request, it sends the input's stream (answers framed as a server frames them, with any call
// number, status and body, frames whose length prefix says what the input says, and raw bytes)
// and shuts its end. The call returns with the answer that names it, or with the server gone;
// nothing in the stream may make it wait longer or read past what arrived.
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/core/unique_fd.h"
#include "platform/ole32/remote/channel_connection.h"
#include "platform/ole32/remote/channel_frame.h"

namespace {

constexpr std::size_t kMaxFrames = 32;
constexpr GUID kSomeInterface = {
    0x6f3c1a52, 0x0d1e, 0x4b7a, {0x9c, 0x11, 0x2e, 0x5f, 0x70, 0x8a, 0x43, 0xb6}};

std::uint32_t WordOf(fuzz::FuzzInput& input) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        word |= static_cast<std::uint32_t>(input.Byte()) << (8 * i);
    }
    return word;
}

void AppendWord(std::vector<std::uint8_t>& stream, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) {
        stream.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    }
}

std::vector<std::uint8_t> ServerStream(fuzz::FuzzInput& input) {
    std::vector<std::uint8_t> stream;
    for (std::size_t frames = 0; frames < kMaxFrames && !input.Empty(); ++frames) {
        switch (input.Byte() % 4) {
        case 0:
        case 1: { // an answer as the server frames it; mostly to the call that was made
            const std::uint8_t which = input.Byte();
            const std::uint64_t call = which < 0xC0 ? 1 : which;
            const auto status = static_cast<HRESULT>((input.Byte() & 1) != 0 ? WordOf(input) : 0);
            const auto body = input.Chunk();
            const std::vector<std::uint8_t> answer =
                platform::EncodeAnswer(call, status, std::vector<std::uint8_t>(body.begin(), body.end()));
            AppendWord(stream, static_cast<std::uint32_t>(answer.size()));
            stream.insert(stream.end(), answer.begin(), answer.end());
            break;
        }
        case 2: { // a frame whose length prefix is the input's
            const std::uint32_t length = WordOf(input);
            const auto bytes = input.Chunk();
            AppendWord(stream, length);
            stream.insert(stream.end(), bytes.begin(), bytes.end());
            break;
        }
        default: {
            const auto raw = input.Chunk();
            stream.insert(stream.end(), raw.begin(), raw.end());
            break;
        }
        }
    }
    return stream;
}

// The server's part of one input: reads the client's request, then sends the stream and shuts
// its end.
void Serve(int server, const std::vector<std::uint8_t>& stream) {
    std::vector<std::uint8_t> request;
    if (platform::ReceiveFrame(server, &request)) {
        std::size_t sent = 0;
        while (sent < stream.size()) {
            const ssize_t wrote = ::send(server, stream.data() + sent, stream.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0) {
                break; // the connection read a broken frame and let go
            }
            sent += static_cast<std::size_t>(wrote);
        }
    }
    ::shutdown(server, SHUT_RDWR);
}

// Kept threads play the server and read the connection's answers for every input: a thread
// started and ended for each input cost far more than the input, as the sanitizer maps and
// unmaps every thread's own memory, and the unmapping interrupts every processor.
class KeptThread {
public:
    KeptThread() {
        std::thread([this] { Run(); }).detach();
    }

    void Start(std::function<void()> job) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_job = std::move(job);
        m_changed.notify_all();
    }

    void Finish() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_job == nullptr; });
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_job != nullptr; });
            const std::function<void()> job = m_job;
            lock.unlock();
            job();
            lock.lock();
            m_job = nullptr;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_job;
};

KeptThread& ServerThread() {
    static auto* thread = new KeptThread; // never destroyed: the process ends with it waiting
    return *thread;
}

KeptThread& ReaderThread() {
    static auto* thread = new KeptThread;
    return *thread;
}

} // namespace

// Every input's frames are made and dropped at once: filling each new block and cycling freed
// ones through a large quarantine cost more than the framing's own work. Both only help to find use of memory
// that is uninitialised or long freed (a smaller quarantine finds fewer late uses of freed memory); the
// address checks stay. Freed memory stays with the process instead of going back to the system,
// whose unmapping costs more than the input.
extern "C" const char* __asan_default_options() {
    return "max_malloc_fill_size=0:quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::vector<std::uint8_t> stream = ServerStream(input);
    int sockets[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        return 0;
    }
    platform::UniqueFd server(sockets[1]);
    platform::ChannelConnection connection{platform::UniqueFd(sockets[0]),
                                           platform::ChannelConnection::CallerReads{}};
    ReaderThread().Start([&connection] { connection.ReadAnswers(); });
    ServerThread().Start([&server, &stream] { Serve(server.Get(), stream); });
    std::vector<std::uint8_t> answer;
    connection.Request(platform::ChannelKind::Call, 7, kSomeInterface, 3, {1, 2, 3, 4}, &answer);
    ServerThread().Finish();
    // A call on the connection the server has left answers at once.
    connection.Request(platform::ChannelKind::QueryInterface, 7, kSomeInterface, 0, {}, &answer);
    ReaderThread().Finish(); // the reader ended with the server's end
    return 0;
}
