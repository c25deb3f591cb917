// The bytes of one call between processes: its arguments on the way in, its result and outputs on
// the way back. Integers travel in the host's byte order (both ends run on this machine), a BSTR
// with its null-ness and its exact byte length, a VARIANT as its type and value for the shapes
// that cross (VT_EMPTY, VT_NULL, the plain numbers, VT_BSTR, VT_ARRAY | VT_UI1), a byte SAFEARRAY
// as its lower bound and bytes. Reading checks every length against what arrived, so a short or
// hostile buffer fails to decode instead of being read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ole32/com_types.h"
#include "platform/oleaut32/safearray.h"
#include "platform/oleaut32/variant.h"

namespace platform {

// The most bytes one call or answer may carry.
constexpr std::size_t kMaxCallBytes = std::size_t{64} << 20;

class MarshalWriter {
public:
    void PutU8(std::uint8_t value) { m_bytes.push_back(value); }
    void PutU16(std::uint16_t value) { PutRaw(&value, sizeof value); }
    void PutU32(std::uint32_t value) { PutRaw(&value, sizeof value); }
    void PutU64(std::uint64_t value) { PutRaw(&value, sizeof value); }
    void PutGuid(const GUID& guid) { PutRaw(&guid, sizeof guid); }
    void PutRaw(const void* data, std::size_t size);

    // False for what cannot travel: a VARIANT of another type, an array that is not one-dimensional
    // bytes. The writer is then unusable for the call.
    bool PutBstr(BSTR text);
    bool PutVariant(const VARIANT& value);
    bool PutSafeArray(SAFEARRAY* array);

    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }
    bool TooLarge() const { return m_bytes.size() > kMaxCallBytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

class MarshalReader {
public:
    MarshalReader(const std::uint8_t* data, std::size_t size) : m_at(data), m_left(size) {}
    explicit MarshalReader(const std::vector<std::uint8_t>& bytes)
        : MarshalReader(bytes.data(), bytes.size()) {}

    bool GetU8(std::uint8_t& value) { return GetRaw(&value, sizeof value); }
    bool GetU16(std::uint16_t& value) { return GetRaw(&value, sizeof value); }
    bool GetU32(std::uint32_t& value) { return GetRaw(&value, sizeof value); }
    bool GetU64(std::uint64_t& value) { return GetRaw(&value, sizeof value); }
    bool GetGuid(GUID& guid) { return GetRaw(&guid, sizeof guid); }
    bool GetRaw(void* data, std::size_t size);

    // Each allocates what it returns (the caller frees it) and leaves the output as it was on
    // failure. *value of GetVariant must be free to overwrite (VT_EMPTY or not yet initialised).
    bool GetBstr(BSTR* text);
    bool GetVariant(VARIANT* value);
    bool GetSafeArray(SAFEARRAY** array);

    bool Ok() const { return m_ok; }
    // True when everything was read and nothing failed.
    bool Complete() const { return m_ok && m_left == 0; }

private:
    bool Fail() {
        m_ok = false;
        return false;
    }

    const std::uint8_t* m_at;
    std::size_t m_left;
    bool m_ok = true;
};

} // namespace platform
