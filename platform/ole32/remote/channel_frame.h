// The messages of the channel between a client process and a local COM server: a stream socket
// carrying one length-checked frame (ipc_stream.h) per request or answer, each a header and a
// body in the platform's field encoding (ipc_fields.h). A request whose call number is 0 wants no
// answer. The bodies of a call are the marshalled arguments and results (marshal_buffer.h); the
// other kinds carry the records below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/ipc/ipc_fields.h"
#include "platform/core/ipc/ipc_socket.h"
#include "platform/ole32/com_errors.h"
#include "platform/ole32/com_types.h"

namespace platform {

enum class ChannelKind : std::uint8_t {
    Call = 1,           // body: the method's arguments; answer: u32 HRESULT and the outputs
    QueryInterface = 2, // answer: ResultAnswer
    Release = 3,        // body: ReleaseBody; no answer
    GetClassObject = 4, // body: InterfaceBody; answer: ObjectAnswer
};

struct ChannelRequestHeader {
    ChannelKind kind = ChannelKind::Call;
    std::uint64_t call = 0;
    std::uint64_t object = 0;
    GUID iid{}; // the class, for GetClassObject
    std::uint32_t slot = 0;

    template <class Self, class Visitor> static constexpr void Fields(Self& self, Visitor& visit) {
        visit(self.kind, self.call, self.object, self.iid, self.slot);
    }
};

struct ChannelAnswerHeader {
    std::uint64_t call = 0;
    HRESULT status = S_OK; // S_OK, or the RPC failure that kept the call from running

    template <class Self, class Visitor> static constexpr void Fields(Self& self, Visitor& visit) {
        visit(self.call, self.status);
    }
};

// The references to the object that the client lets go of.
struct ReleaseBody {
    std::uint64_t count = 0;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) { visit(self.count); }
};

// The interface wanted of an object that the server makes (GetClassObject, and the arguments of
// IClassFactory::CreateInstance).
struct InterfaceBody {
    IID iid{};

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) { visit(self.iid); }
};

// The object's answer to QueryInterface.
struct ResultAnswer {
    HRESULT result = S_OK;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.result);
    }
};

// The server's answer and the object that it made for the calling connection (0 for none).
struct ObjectAnswer {
    HRESULT result = S_OK;
    std::uint64_t object = 0;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.result, self.object);
    }
};

constexpr std::size_t kChannelRequestHeaderBytes = ipc::FixedSize<ChannelRequestHeader>();
constexpr std::size_t kChannelAnswerHeaderBytes = ipc::FixedSize<ChannelAnswerHeader>();

// The RPC failures of the channel, as HRESULTs.
constexpr HRESULT RPC_X_BAD_STUB_DATA_HR = HRESULT_FROM_WIN32(1783);
constexpr HRESULT RPC_S_PROCNUM_OUT_OF_RANGE_HR = HRESULT_FROM_WIN32(1745);

std::vector<std::uint8_t> EncodeRequest(const ChannelRequestHeader& header,
                                        const std::vector<std::uint8_t>& body);
// False for a frame too short for a request header or of an unknown kind.
bool DecodeRequestHeader(const std::vector<std::uint8_t>& frame, ChannelRequestHeader* header);

std::vector<std::uint8_t> EncodeAnswer(std::uint64_t call, HRESULT status,
                                       const std::vector<std::uint8_t>& body);
// False for a frame too short for an answer header.
bool DecodeAnswerHeader(const std::vector<std::uint8_t>& frame, ChannelAnswerHeader* header);

// Writes one frame whole; false when the socket failed or the peer stopped reading for longer
// than the socket's send time-out.
bool SendFrame(int socket, const std::vector<std::uint8_t>& frame);
// Reads one frame; false at the end of the stream, on a failure or on a frame longer than a call
// may be.
bool ReceiveFrame(int socket, std::vector<std::uint8_t>* frame);

// A send that blocks this long (real time) breaks the connection instead; receives wait for the
// server as long as a call runs there.
constexpr ipc::SocketTimeouts kChannelTimeouts{10000, 0};
void SetChannelSendTimeout(int socket);

// The folder of the prefix where local servers make their endpoints.
std::string EndpointFolder();

} // namespace platform
