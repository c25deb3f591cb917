// The bytes of one call between processes: its arguments on the way in, its result and outputs on
// the way back, in the platform's field encoding (ipc_fields.h) with the values of COM added: a
// BSTR with its null-ness and its exact byte length, a VARIANT as its type and value for the
// shapes that cross (VT_EMPTY, VT_NULL, the plain numbers, VT_BSTR, VT_ARRAY | VT_UI1), a byte
// SAFEARRAY as its lower bound and bytes. Reading checks every length against what arrived, so a
// short or hostile buffer fails to decode instead of being read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/ipc/ipc_fields.h"
#include "platform/ole32/com_types.h"
#include "platform/oleaut32/safearray.h"
#include "platform/oleaut32/variant.h"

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

    // False for what cannot travel: a VARIANT of another type, an array that is not one-dimensional
    // bytes. The writer is then unusable for the call.
    bool PutBstr(BSTR text);
    bool PutVariant(const VARIANT& value);
    bool PutSafeArray(SAFEARRAY* array);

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

    // Each allocates what it returns (the caller frees it) and leaves the output as it was on
    // failure. *value of GetVariant must be free to overwrite (VT_EMPTY or not yet initialised).
    bool GetBstr(BSTR* text);
    bool GetVariant(VARIANT* value);
    bool GetSafeArray(SAFEARRAY** array);

private:
    template <class T> bool ReadOne(T& value) {
        (*this)(value);
        return Ok();
    }
};

} // namespace platform
