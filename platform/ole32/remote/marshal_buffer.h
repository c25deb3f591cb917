// The bytes of one call between processes: its arguments on the way in, its result and outputs on
// the way back, in the platform's field encoding (ipc_fields.h). The values of automation (BSTR,
// VARIANT, byte SAFEARRAY) are oleaut32's, which stands above ole32, and cross through its codecs
// (platform/oleaut32/automation_marshal.h). Reading checks every length against what arrived, so
// a short or hostile buffer fails to decode instead of being read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/ipc/ipc_fields.h"
#include "platform/ole32/com_types.h"

namespace platform {

// The most bytes one call or answer may carry.
constexpr std::size_t kMaxCallBytes = std::size_t{64} << 20;

class MarshalWriter : public ipc::FieldWriter {
public:
    void PutU8(std::uint8_t value) { (*this)(value); }
    void PutU16(std::uint16_t value) { (*this)(value); }
    void PutU32(std::uint32_t value) { (*this)(value); }
    void PutU64(std::uint64_t value) { (*this)(value); }
    void PutGuid(const GUID& guid) { (*this)(guid); }
    void PutRaw(const void* data, std::size_t size) { Raw(data, size); }

    bool TooLarge() const { return Size() > kMaxCallBytes; }
};

class MarshalReader : public ipc::FieldReader {
public:
    MarshalReader(const std::uint8_t* data, std::size_t size) : FieldReader(data, size) {}
    explicit MarshalReader(const std::vector<std::uint8_t>& bytes) : FieldReader(bytes) {}

    bool GetU8(std::uint8_t& value) { return ReadOne(value); }
    bool GetU16(std::uint16_t& value) { return ReadOne(value); }
    bool GetU32(std::uint32_t& value) { return ReadOne(value); }
    bool GetU64(std::uint64_t& value) { return ReadOne(value); }
    bool GetGuid(GUID& guid) { return ReadOne(guid); }
    bool GetRaw(void* data, std::size_t size) { return Raw(data, size); }

private:
    template <class T> bool ReadOne(T& value) {
        (*this)(value);
        return Ok();
    }
};

} // namespace platform
