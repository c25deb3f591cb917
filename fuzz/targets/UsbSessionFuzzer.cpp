// The serving side of the USB link as a client process drives it: each step of the input is one
// message the client sends (a hello, an open, a close, a submit with its kind, pipe, length, the
// completions it claims to have taken and its bulk-out bytes, an abort, any header at all, or raw
// bytes), written into one connection of a session in front of a backend of this target. The
// backend completes a request at once or keeps it running, as the input's first bytes say, and
// stops the process when the session closes a handle it never opened or has it write a read past
// the transfer area's room. The stream ends with the client's end of the socket; the session
// then undoes what the client left behind.
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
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
            // Every byte of the room: a room that overlaps another or leaves the area shows.
            request->Receive(Bytes().data(), request->Length());
        } else {
            request->Finish(0, request->Length());
        }
    }
    void Abort(const std::shared_ptr<UsbRequest>& request) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::erase(m_running, request);
    }

private:
    static const std::vector<BYTE>& Bytes() {
        static const std::vector<BYTE> bytes(link::kMaxUsbTransferBytes, 0xA5);
        return bytes;
    }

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

void Append(std::vector<BYTE>& stream, link::MessageHeader header, std::span<const BYTE> payload) {
    header.payloadBytes = static_cast<std::uint32_t>(payload.size());
    const std::vector<std::uint8_t> bytes = platform::ipc::Encode(header);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    stream.insert(stream.end(), payload.begin(), payload.end());
}

void AppendHello(std::vector<BYTE>& stream, std::uint32_t version, std::u16string_view path) {
    link::MessageHeader hello;
    hello.type = link::MessageType::Hello;
    hello.length = version;
    Append(stream, hello, link::HelloPayload(path));
}

// The bytes the client sends: a hello first unless the input writes its own.
std::vector<BYTE> ClientStream(fuzz::FuzzInput& input, std::uint8_t flags) {
    std::vector<BYTE> stream;
    if ((flags & 1) == 0) {
        AppendHello(stream, link::kProtocolVersion, kDevicePath);
    }
    for (std::size_t steps = 0; steps < kMaxSteps && !input.Empty(); ++steps) {
        link::MessageHeader header;
        header.id = input.Byte() % 8;
        switch (input.Byte() % 7) {
        case 0:
            header.type = link::MessageType::Open;
            Append(stream, header, {});
            break;
        case 1:
            header.type = link::MessageType::Close;
            Append(stream, header, {});
            break;
        case 2: {
            header.type = link::MessageType::Submit;
            header.kind = static_cast<UsbRequestKind>(input.Byte() % 4);
            header.pipe = static_cast<platform::UsbPipe>(1 + input.Byte() % 2);
            const std::uint8_t scale = input.Byte();
            header.length = (WordOf(input) & 0xFFFF) << (scale % 8);
            header.consumed = input.Byte();
            const auto payload = input.Chunk();
            if (header.kind == UsbRequestKind::BulkOut) {
                header.length = static_cast<std::uint32_t>(payload.size());
            }
            Append(stream, header, payload);
            break;
        }
        case 3:
            header.type = link::MessageType::Abort;
            Append(stream, header, {});
            break;
        case 4: // any header: every field as the input gives it
            header.type = static_cast<link::MessageType>(input.Byte());
            header.error = WordOf(input);
            header.id = WordOf(input);
            header.kind = static_cast<UsbRequestKind>(input.Byte());
            header.pipe = static_cast<platform::UsbPipe>(input.Byte());
            header.length = WordOf(input);
            header.offset = WordOf(input);
            header.consumed = WordOf(input);
            Append(stream, header, input.Chunk());
            break;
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

int StopDescriptor() {
    static const int stop = ::eventfd(0, EFD_CLOEXEC); // never set: the client ends each session
    return stop;
}

} // namespace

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
        if (!session.Start()) {
            return 0;
        }
        // The session reads while the stream is written; its answers wait in the socket, far
        // fewer than its buffer holds, and are read once the client's end is shut.
        std::size_t sent = 0;
        while (sent < stream.size()) {
            const ssize_t wrote =
                ::send(client.Get(), stream.data() + sent, stream.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0) {
                break; // the session ended the connection
            }
            sent += static_cast<std::size_t>(wrote);
        }
        ::shutdown(client.Get(), SHUT_WR);
        BYTE answers[4096];
        while (::read(client.Get(), answers, sizeof answers) > 0) {
        }
    } // the session's thread has ended: it closed its end, which ended the reads above
    return 0;
}
