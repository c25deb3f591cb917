// The encoding of the platform server's protocol (server_protocol.h): the platform's field
// encoding (ipc_fields.h) within the limits below. Reading checks every count against them, so a
// client cannot make the server allocate more than a packet's worth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/ipc/ipc_fields.h"

namespace platform::wire {

// The largest packet either side sends or accepts.
constexpr std::size_t kMaxMessageBytes = 16384;
// The longest text, in UTF-16 units, and the longest list, in items, that a packet may carry.
constexpr std::uint32_t kMaxTextUnits = 4096;
constexpr std::uint32_t kMaxListItems = 256;

using Writer = ipc::FieldWriter;

class Reader : public ipc::FieldReader {
public:
    Reader(const std::uint8_t* data, std::size_t size)
        : FieldReader(data, size, ipc::FieldLimits{kMaxTextUnits, kMaxListItems}) {}
    explicit Reader(const std::vector<std::uint8_t>& bytes) : Reader(bytes.data(), bytes.size()) {}
};

} // namespace platform::wire
