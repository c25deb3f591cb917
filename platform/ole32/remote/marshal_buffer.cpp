/*
 * Encodes and decodes strings, byte arrays and variants for a call between processes, each writer
 * method mirrored by a reader method that takes the fields in the same order. A variant is its
 * type followed by the payload, which for strings and arrays goes through their own methods. The
 * readers store to the output only once the whole value has decoded, so a failure leaves the
 * caller's variable as it was.
 */
#include "platform/ole32/remote/marshal_buffer.h"

#include "platform/oleaut32/bstr.h"
#include "platform/oleaut32/variant.h"

namespace platform {
namespace {

constexpr std::uint8_t kNull = 0;
constexpr std::uint8_t kPresent = 1;

constexpr VARTYPE kByteArray = VT_ARRAY | VT_UI1;

} // namespace

bool MarshalWriter::PutBstr(BSTR text) {
    if (text == nullptr) {
        PutU8(kNull);
        return true;
    }
    // The length counts bytes, not characters, so odd lengths and embedded zeros survive. An empty
    // string is flag 1 and length 0, distinct from null, which is flag 0 alone.
    const UINT bytes = SysStringByteLen(text);
    PutU8(kPresent);
    PutU32(bytes);
    PutRaw(text, bytes);
    return !TooLarge();
}

bool MarshalWriter::PutVariant(const VARIANT& value) {
    PutU16(value.vt);
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
        return true;
    }
    if (platform::IsPlainNumberType(value.vt)) {
        // Every plain number travels as the full 8 bytes of the union, whatever its width, so the
        // reader needs no size per type.
        PutU64(value.ullVal);
        return true;
    }
    if (value.vt == VT_BSTR) {
        return PutBstr(value.bstrVal);
    }
    if (value.vt == kByteArray) {
        return PutSafeArray(value.parray);
    }
    // The type is already written by now, so the buffer is unusable after a false return.
    return false; // interfaces, references and records do not cross
}

bool MarshalWriter::PutSafeArray(SAFEARRAY* array) {
    if (array == nullptr) {
        PutU8(kNull);
        return true;
    }
    if (array->cDims != 1 || array->cbElements != 1 ||
        (array->pvData == nullptr && array->rgsabound[0].cElements != 0)) {
        return false;
    }
    PutU8(kPresent);
    // A negative bound crosses as its bit pattern: -1 becomes 0xFFFFFFFF and the reader's cast
    // restores it.
    PutU32(static_cast<std::uint32_t>(array->rgsabound[0].lLbound));
    PutU32(array->rgsabound[0].cElements);
    PutRaw(array->pvData, array->rgsabound[0].cElements);
    return !TooLarge();
}

bool MarshalReader::GetBstr(BSTR* text) {
    std::uint8_t present = 0;
    if (!GetU8(present) || present > kPresent) {
        return Fail();
    }
    if (present == kNull) {
        *text = nullptr;
        return true;
    }
    std::uint32_t bytes = 0;
    // Checked before allocating, so a false length cannot demand more memory than the bytes that
    // arrived.
    if (!GetU32(bytes) || bytes > Left()) {
        return Fail();
    }
    BSTR read = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(Take(bytes)), bytes);
    if (read == nullptr) {
        return Fail();
    }
    *text = read;
    return true;
}

bool MarshalReader::GetVariant(VARIANT* value) {
    std::uint16_t type = 0;
    if (!GetU16(type)) {
        return false;
    }
    VARIANT read;
    VariantInit(&read);
    read.vt = type;
    if (type == VT_EMPTY || type == VT_NULL) {
    } else if (platform::IsPlainNumberType(type)) {
        if (!GetU64(read.ullVal)) {
            return false;
        }
    } else if (type == VT_BSTR) {
        if (!GetBstr(&read.bstrVal)) {
            return false;
        }
    } else if (type == kByteArray) {
        if (!GetSafeArray(&read.parray)) {
            return false;
        }
    } else {
        return Fail();
    }
    *value = read;
    // The old content is overwritten without being cleared; the caller owns the string or array
    // received.
    return true;
}

bool MarshalReader::GetSafeArray(SAFEARRAY** array) {
    std::uint8_t present = 0;
    if (!GetU8(present) || present > kPresent) {
        return Fail();
    }
    if (present == kNull) {
        *array = nullptr;
        return true;
    }
    std::uint32_t lowerBound = 0;
    std::uint32_t count = 0;
    if (!GetU32(lowerBound) || !GetU32(count) || count > Left()) {
        return Fail();
    }
    SAFEARRAY* read = SafeArrayCreateVector(VT_UI1, static_cast<LONG>(lowerBound), count);
    if (read == nullptr) {
        return Fail();
    }
    GetRaw(read->pvData, count);
    *array = read;
    return true;
}

} // namespace platform
