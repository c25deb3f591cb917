// MessageStream: a message's header and record from the bytes read ahead, the rest of a large
// record straight from the socket.
#include "platform/usb/remote/message_stream.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::usb_remote {

// The unread bytes are m_ahead from m_begin up to m_end. The header is consumed only once it
// decodes. After Failed the place in the stream is lost, so the caller has to end the connection.
LinkResult MessageStream::Receive(int socket, MessageHeader* header, RecordBuffer* record) {
    while (m_end - m_begin < kMessageHeaderBytes) {
        const LinkResult result = ReadAhead(socket);
        if (result != LinkResult::Ok) {
            // A peer that goes within a message has cut it short.
            return result == LinkResult::Closed && m_end > m_begin ? LinkResult::Failed : result;
        }
    }
    if (!DecodeMessageHeader(std::span<const BYTE>(m_ahead + m_begin, kMessageHeaderBytes), header)) {
        return LinkResult::Failed;
    }
    m_begin += kMessageHeaderBytes;
    BYTE* room = record->Room(header->bytes);
    if (room == nullptr && header->bytes > 0) {
        return LinkResult::Failed;
    }
    // With 4088 bytes of a 10000-byte record held, those are copied here and the other 5912 are
    // received from the socket below.
    const std::size_t ahead = std::min<std::size_t>(header->bytes, m_end - m_begin);
    if (ahead > 0) {
        std::memcpy(room, m_ahead + m_begin, ahead);
    }
    m_begin += ahead;
    // An emptied room starts again at 0, so that m_end == 0 in ReadAhead means that nothing is
    // held.
    if (m_begin == m_end) {
        m_begin = m_end = 0;
    }
    if (ahead == header->bytes) {
        return LinkResult::Ok;
    }
    const LinkResult received = ipc::ReceiveAll(socket, room + ahead, header->bytes - ahead);
    return received == LinkResult::Closed ? LinkResult::Failed : received;
}

// A record held only in part gives false: its rest still comes through the socket, where a poll
// sees it.
bool MessageStream::HoldsMessage() const {
    if (m_end - m_begin < kMessageHeaderBytes) {
        return false;
    }
    MessageHeader header;
    // A header that does not decode is the receive's to report.
    return !DecodeMessageHeader(std::span<const BYTE>(m_ahead + m_begin, kMessageHeaderBytes), &header) ||
           m_end - m_begin - kMessageHeaderBytes >= header.bytes;
}

LinkResult MessageStream::ReadAhead(int socket) {
    // Receive calls this with fewer than 8 bytes held, so the move leaves room for at least 4089
    // more. A recv of length 0 would return 0 and pass for a closed peer.
    if (m_begin > 0) {
        std::memmove(m_ahead, m_ahead + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    for (;;) {
        const ssize_t got = ::recv(socket, m_ahead + m_end, kAheadBytes - m_end, 0);
        if (got > 0) {
            m_end += static_cast<std::size_t>(got);
            return LinkResult::Ok;
        }
        if (got == 0) {
            return LinkResult::Closed;
        }
        if (errno != EINTR) {
            return errno == ECONNRESET && m_end == 0 ? LinkResult::Closed : LinkResult::Failed;
        }
    }
}

} // namespace platform::usb_remote
