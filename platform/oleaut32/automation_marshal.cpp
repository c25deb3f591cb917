// Writing and reading BSTRs and VARIANTs in a call's marshalled bytes.
#include "platform/oleaut32/automation_marshal.h"

namespace platform {
namespace {

// This byte stands before a BSTR or an array and keeps null apart from zero length: null is the
// single byte 0, while an empty BSTR is 1 followed by a length of 0. The readers refuse any value
// above kPresent.
constexpr std::uint8_t kNull = 0;
constexpr std::uint8_t kPresent = 1;

constexpr VARTYPE kByteArray = VT_ARRAY | VT_UI1;

} // namespace

bool PutBstr(MarshalWriter& writer, BSTR text) {
    if (text == nullptr) {
        writer.PutU8(kNull);
        return true;
    }
    // Counted in bytes, not characters, so embedded zeros and an odd length survive: a BSTR of
    // three bytes is written as 1, then 3, then the three bytes.
    const UINT bytes = SysStringByteLen(text);
    writer.PutU8(kPresent);
    writer.PutU32(bytes);
    writer.PutRaw(text, bytes);
    return !writer.TooLarge();
}

bool PutVariant(MarshalWriter& writer, const VARIANT& value) {
    // The type goes first because GetVariant picks the decoding from it. For a type refused below
    // it has already been written, which is one reason a false result spoils the writer.
    writer.PutU16(value.vt);
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
        return true;
    }
    if (platform::IsPlainNumberType(value.vt)) {
        // Plain numbers travel as the 64-bit view of the union whatever their type, so neither
        // side needs a width for each type.
        writer.PutU64(value.ullVal);
        return true;
    }
    if (value.vt == VT_BSTR) {
        return PutBstr(writer, value.bstrVal);
    }
    if (value.vt == kByteArray) {
        return PutSafeArray(writer, value.parray);
    }
    return false; // interfaces, references and records do not cross
}

bool PutSafeArray(MarshalWriter& writer, SAFEARRAY* array) {
    if (array == nullptr) {
        writer.PutU8(kNull);
        return true;
    }
    // PutRaw below copies one run of bytes, which is right only for a single dimension of one-byte
    // elements. A null data pointer passes only with a count of 0.
    if (array->cDims != 1 || array->cbElements != 1 ||
        (array->pvData == nullptr && array->rgsabound[0].cElements != 0)) {
        return false;
    }
    writer.PutU8(kPresent);
    // The signed bound crosses as its 32-bit pattern: -1 travels as 0xFFFFFFFF and GetSafeArray
    // casts it back.
    writer.PutU32(static_cast<std::uint32_t>(array->rgsabound[0].lLbound));
    writer.PutU32(array->rgsabound[0].cElements);
    writer.PutRaw(array->pvData, array->rgsabound[0].cElements);
    return !writer.TooLarge();
}

bool GetBstr(MarshalReader& reader, BSTR* text) {
    std::uint8_t present = 0;
    if (!reader.GetU8(present) || present > kPresent) {
        return reader.Fail();
    }
    if (present == kNull) {
        *text = nullptr;
        return true;
    }
    std::uint32_t bytes = 0;
    // Compared before allocating, so a length of 4000000000 with ten bytes left fails here instead
    // of asking for that much memory.
    if (!reader.GetU32(bytes) || bytes > reader.Left()) {
        return reader.Fail();
    }
    BSTR read = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(reader.Take(bytes)), bytes);
    if (read == nullptr) {
        return reader.Fail();
    }
    *text = read;
    return true;
}

bool GetVariant(MarshalReader& reader, VARIANT* value) {
    std::uint16_t type = 0;
    if (!reader.GetU16(type)) {
        return false;
    }
    // Decoded into a local and copied out only at the end, so an early return leaves the caller's
    // VARIANT untouched. The nested readers set their output only on success, so those returns
    // have nothing to free.
    VARIANT read;
    VariantInit(&read);
    read.vt = type;
    if (type == VT_EMPTY || type == VT_NULL) {
    } else if (platform::IsPlainNumberType(type)) {
        if (!reader.GetU64(read.ullVal)) {
            return false;
        }
    } else if (type == VT_BSTR) {
        if (!GetBstr(reader, &read.bstrVal)) {
            return false;
        }
    } else if (type == kByteArray) {
        if (!GetSafeArray(reader, &read.parray)) {
            return false;
        }
    } else {
        return reader.Fail();
    }
    *value = read;
    return true;
}

bool GetSafeArray(MarshalReader& reader, SAFEARRAY** array) {
    std::uint8_t present = 0;
    if (!reader.GetU8(present) || present > kPresent) {
        return reader.Fail();
    }
    if (present == kNull) {
        *array = nullptr;
        return true;
    }
    std::uint32_t lowerBound = 0;
    std::uint32_t count = 0;
    if (!reader.GetU32(lowerBound) || !reader.GetU32(count) || count > reader.Left()) {
        return reader.Fail();
    }
    SAFEARRAY* read = SafeArrayCreateVector(VT_UI1, static_cast<LONG>(lowerBound), count);
    if (read == nullptr) {
        return reader.Fail();
    }
    // The count was checked against the bytes left, and the new vector has room for exactly that
    // many.
    reader.GetRaw(read->pvData, count);
    *array = read;
    return true;
}

} // namespace platform
