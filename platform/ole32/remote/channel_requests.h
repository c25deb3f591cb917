// What a local server does with one request frame of a client's connection: the release, the
// interface wanted, the call through the interface's stub or the class object asked for, run
// against the table of the objects it has exported. It sends nothing itself: it tells what the
// connection is to get back, so that the endpoint (local_server_endpoint.h) keeps the sockets,
// the queue and the sending, and the same handling can be driven without any of them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "platform/ole32/remote/channel_frame.h"
#include "platform/ole32/remote/deferred_answer.h"
#include "platform/ole32/remote/exported_objects.h"
#include "platform/ole32/remote/marshal_buffer.h"

namespace platform {

// The connection a request came on, with the process and the user at its other end.
struct ChannelPeer {
    ChannelId id = 0;
    pid_t processId = 0;
    uid_t userId = 0;
    int socket = -1; // the connection's descriptor, open while the request is served
    // Sends a frame on the connection later, for a call whose answer was deferred; empty where
    // nothing can be sent later.
    DeferredAnswer::Sender send = nullptr;
};

// What goes back on the connection after a request.
struct ChannelReply {
    enum class Action {
        None,   // the request wants no answer
        Answer, // send frame
        HangUp, // the peer does not speak the channel: end the connection
    };
    Action action = Action::None;
    std::vector<std::uint8_t> frame;
};

class ChannelRequests {
public:
    explicit ChannelRequests(ExportedObjects& exports) : m_exports(exports) {}
    ChannelRequests(const ChannelRequests&) = delete;
    ChannelRequests& operator=(const ChannelRequests&) = delete;

    // Runs the request. A call may dispatch messages while it waits, and so run further requests
    // (of this or of another connection) before it returns.
    ChannelReply Serve(const ChannelPeer& peer, const std::vector<std::uint8_t>& frame);

    // Hands an object to the caller of the call that runs now on this thread (an [out] interface
    // pointer): one reference of the caller's connection in the table the call runs against. 0
    // outside a call or for an object without IUnknown.
    static std::uint64_t ExportToCaller(void* pointer, REFIID riid);

private:
    ChannelReply ServeQueryInterface(const ChannelPeer& peer, const ChannelRequestHeader& header);
    ChannelReply ServeCall(const ChannelPeer& peer, const ChannelRequestHeader& header, MarshalReader& body);
    ChannelReply ServeGetClassObject(const ChannelPeer& peer, const ChannelRequestHeader& header,
                                     MarshalReader& body);

    ExportedObjects& m_exports;
};

} // namespace platform
