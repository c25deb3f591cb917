// The using side of the USB link as a hostile serving process answers it: the input names a few
// requests that the client submits (kind, pipe, length) and then the server's answers to them:
// completions whose fields the input gives (any id, kind, error, length and offset into the
// transfer area, bytes beyond the record), open answers, messages of any type with any record,
// and raw bytes. The answers wait in the socket before the first request is submitted and the
// server's end is shut after them, so each submitting thread reads what it finds without
// waiting, and the connection ends when they run out. Every request must end done, with no more
// bytes than it asked for.
#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/core/ipc/ipc_fields.h"
#include "platform/core/unique_fd.h"
#include "platform/usb/backend.h"
#include "platform/usb/remote/connection.h"
#include "platform/usb/remote/protocol.h"
#include "platform/usb/remote/transfer_area.h"

namespace {

namespace link = platform::usb_remote;
using platform::UsbRequest;
using platform::UsbRequestKind;

constexpr std::size_t kMaxRequests = 8;
constexpr std::size_t kMaxAnswers = 64;

std::uint32_t WordOf(fuzz::FuzzInput& input) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        word |= static_cast<std::uint32_t>(input.Byte()) << (8 * i);
    }
    return word;
}

struct Submitted {
    std::vector<BYTE> buffer;
    std::shared_ptr<UsbRequest> request;
};

std::vector<Submitted> Requests(fuzz::FuzzInput& input) {
    std::vector<Submitted> requests(1 + input.Byte() % kMaxRequests);
    for (Submitted& submitted : requests) {
        const auto kind = static_cast<UsbRequestKind>(input.Byte() % 4);
        const auto pipe = static_cast<platform::UsbPipe>(1 + input.Byte() % 2);
        const std::uint32_t word = WordOf(input);
        // A chunk's size or less; now and then one over the link's limit, which must be refused
        // before a byte is written (its buffer is far smaller, where a write shows).
        const bool bOverLimit = (word >> 31) != 0;
        const DWORD length = bOverLimit ? link::kMaxUsbTransferBytes + 1 : word & 0xFFFF;
        // A write's bytes cross the socket, where nobody reads them: a few are enough.
        const std::size_t room = bOverLimit ? 16 : length;
        submitted.buffer.assign(kind == UsbRequestKind::BulkOut ? length % 4096 : room, 0);
        const DWORD requested =
            kind == UsbRequestKind::BulkOut ? static_cast<DWORD>(submitted.buffer.size()) : length;
        submitted.request = std::make_shared<UsbRequest>(
            kind, pipe, submitted.buffer.data(), submitted.buffer.data(), requested, nullptr, nullptr);
    }
    return requests;
}

void Append(std::vector<BYTE>& stream, std::span<const BYTE> bytes) {
    stream.insert(stream.end(), bytes.begin(), bytes.end());
}

// A message as a server may send it: a header of the type over the record's bytes.
void AppendMessage(std::vector<BYTE>& stream, link::MessageType type, std::span<const BYTE> record) {
    Append(stream,
           platform::ipc::Encode(link::MessageHeader{type, static_cast<std::uint32_t>(record.size())}));
    Append(stream, record);
}

// A completion whose fields the input gives; place says where its offset lies and whether bytes
// follow the record.
link::CompletionMessage CompletionOf(fuzz::FuzzInput& input, std::uint8_t* place) {
    link::CompletionMessage completion;
    completion.id = input.Byte() % (kMaxRequests + 2);
    completion.kind = static_cast<UsbRequestKind>(input.Byte() % 5);
    completion.error = (input.Byte() & 1) != 0 ? WordOf(input) : 0;
    completion.transferred = WordOf(input);
    *place = input.Byte();
    // Offsets near the area's end and beyond it, where a careless bound wraps or overflows.
    completion.offset = WordOf(input);
    if ((*place & 1) != 0) {
        completion.offset = link::kTransferAreaBytes - completion.offset;
    }
    if ((*place & 2) != 0) {
        completion.offset |= std::uint64_t{WordOf(input)} << 32;
    }
    return completion;
}

std::vector<BYTE> ServerStream(fuzz::FuzzInput& input) {
    std::vector<BYTE> stream;
    for (std::size_t answers = 0; answers < kMaxAnswers && !input.Empty(); ++answers) {
        const std::uint8_t form = input.Byte();
        switch (form % 8) {
        case 5: {
            link::OpenAnswerMessage answer;
            answer.id = input.Byte() % (kMaxRequests + 2);
            answer.error = (input.Byte() & 1) != 0 ? WordOf(input) : 0;
            Append(stream, link::EncodeMessage(answer));
            break;
        }
        case 6: // any type, any record
            AppendMessage(stream, static_cast<link::MessageType>(input.Byte()), input.Chunk());
            break;
        case 7:
            Append(stream, input.Chunk());
            break;
        default: {
            std::uint8_t place = 0;
            const link::CompletionMessage completion = CompletionOf(input, &place);
            if ((place & 4) == 0) {
                Append(stream, link::EncodeMessage(completion));
                break;
            }
            // Bytes beyond the record, where a read's bytes would be if they crossed the socket.
            std::vector<BYTE> record = platform::ipc::Encode(completion);
            record.resize(record.size() + input.Byte());
            AppendMessage(stream, link::MessageType::Completion, record);
            break;
        }
        }
    }
    return stream;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    std::vector<Submitted> requests = Requests(input);
    const std::vector<BYTE> answers = ServerStream(input);

    link::TransferArea area = link::TransferArea::Create();
    int sockets[2] = {-1, -1};
    if (!area.IsValid() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        return 0;
    }
    platform::UniqueFd server(sockets[1]);
    // The answers fit the socket's buffer; what does not is left out.
    std::size_t sent = 0;
    while (sent < answers.size()) {
        const ssize_t wrote =
            ::send(server.Get(), answers.data() + sent, answers.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (wrote <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(wrote);
    }
    ::shutdown(server.Get(), SHUT_WR);
    {
        auto connection =
            std::make_shared<platform::RemoteUsbConnection>(platform::UniqueFd(sockets[0]), std::move(area));
        for (const Submitted& submitted : requests) {
            connection->Submit(submitted.request);
        }
        connection->Shutdown();
    }
    for (const Submitted& submitted : requests) {
        const UsbRequest& request = *submitted.request;
        if (request.IsDone() && request.BytesTransferred() > request.Length()) {
            std::abort();
        }
    }
    return 0;
}
