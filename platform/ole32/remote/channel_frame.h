// The frames of the channel between a client process and a local COM server: a stream socket
// carrying one length-prefixed frame per request or answer.
//     request  u8 kind, u64 call number (0: no answer wanted), u64 object, GUID interface (the class
//              for GetClassObject), u32 method slot, then the body
//     answer   u64 call number, u32 status (S_OK, or the RPC failure that kept the call from
//              running), then the body
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ole32/com_errors.h"
#include "platform/ole32/com_types.h"

namespace platform {

enum class ChannelKind : std::uint8_t {
    Call = 1,           // body: the method's arguments; answer: u32 HRESULT and the outputs
    QueryInterface = 2, // answer: u32 HRESULT
    Release = 3,        // body: u64 references the client lets go of; no answer
    GetClassObject = 4, // body: GUID interface; answer: u32 HRESULT, u64 object
};

struct ChannelRequestHeader {
    ChannelKind kind = ChannelKind::Call;
    std::uint64_t call = 0;
    std::uint64_t object = 0;
    GUID iid{};
    std::uint32_t slot = 0;
};

constexpr std::size_t kChannelRequestHeaderBytes = 1 + 8 + 8 + sizeof(GUID) + 4;
constexpr std::size_t kChannelAnswerHeaderBytes = 8 + 4;

// The RPC failures of the channel, as HRESULTs.
constexpr HRESULT RPC_X_BAD_STUB_DATA_HR = HRESULT_FROM_WIN32(1783);
constexpr HRESULT RPC_S_PROCNUM_OUT_OF_RANGE_HR = HRESULT_FROM_WIN32(1745);

std::vector<std::uint8_t> EncodeRequest(const ChannelRequestHeader& header,
                                        const std::vector<std::uint8_t>& body);
bool DecodeRequestHeader(const std::vector<std::uint8_t>& frame, ChannelRequestHeader* header);

std::vector<std::uint8_t> EncodeAnswer(std::uint64_t call, HRESULT status,
                                       const std::vector<std::uint8_t>& body);

// Writes one frame whole; false when the socket failed or the peer stopped reading for longer
// than the socket's send time-out.
bool SendFrame(int socket, const std::vector<std::uint8_t>& frame);
// Reads one frame; false at the end of the stream, on a failure or on a frame longer than a call
// may be.
bool ReceiveFrame(int socket, std::vector<std::uint8_t>* frame);

// A send that blocks this long (real time) breaks the connection instead.
void SetChannelSendTimeout(int socket);

// The folder of the prefix where local servers make their endpoints.
std::string EndpointFolder();

} // namespace platform
