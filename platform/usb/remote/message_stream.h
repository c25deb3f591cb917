// The messages of one side of a connection as they come off its socket, read ahead: a receive
// takes whatever the socket holds already, up to a small room, so that a message costs one
// system call and not one for its header and one for its record, and often none when several
// came together. A record larger than what was read ahead is received straight into its buffer.
#pragma once

#include <cstddef>

#include "platform/usb/remote/protocol.h"

namespace platform::usb_remote {

class MessageStream {
public:
    // As ReceiveMessage: one message, from the bytes read ahead first.
    LinkResult Receive(int socket, MessageHeader* header, RecordBuffer* record);
    // A whole message has been read ahead: it is not waiting on the socket, so a poll of the
    // socket would not see it.
    bool HoldsMessage() const;

private:
    // Reads what the socket holds into the room behind the bytes kept, at least one byte.
    LinkResult ReadAhead(int socket);

    static constexpr std::size_t kAheadBytes = 4096;
    BYTE m_ahead[kAheadBytes];
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};

} // namespace platform::usb_remote
