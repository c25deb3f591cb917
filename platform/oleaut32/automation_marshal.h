// How the values of automation cross in a call between processes (platform/ole32/remote): a
// BSTR with its null-ness and its exact byte length, a VARIANT as its type and value for the
// shapes that cross (VT_EMPTY, VT_NULL, the plain numbers, VT_BSTR, VT_ARRAY | VT_UI1), a byte
// SAFEARRAY as its lower bound and bytes. Reading checks every length against what arrived, so a
// short or hostile buffer fails to decode instead of being read past its end.
//
// The value codecs here let BSTR, VARIANT and SAFEARRAY* be parameters of a remote method
// (marshal_params.h): include this header wherever an interface with such a parameter is
// declared for crossing.
#pragma once

#include "platform/ole32/remote/marshal_buffer.h"
#include "platform/ole32/remote/marshal_params.h"
#include "platform/oleaut32/bstr.h"
#include "platform/oleaut32/safearray.h"
#include "platform/oleaut32/variant.h"

namespace platform {

// False for what cannot travel: a VARIANT of another type, an array that is not one-dimensional
// bytes. The writer is then unusable for the call.
bool PutBstr(MarshalWriter& writer, BSTR text);
bool PutVariant(MarshalWriter& writer, const VARIANT& value);
bool PutSafeArray(MarshalWriter& writer, SAFEARRAY* array);

// Each allocates what it returns (the caller frees it) and leaves the output as it was on
// failure. *value of GetVariant must be free to overwrite (VT_EMPTY or not yet initialised).
bool GetBstr(MarshalReader& reader, BSTR* text);
bool GetVariant(MarshalReader& reader, VARIANT* value);
bool GetSafeArray(MarshalReader& reader, SAFEARRAY** array);

template <> struct ValueCodec<BSTR> {
    static BSTR Empty() { return nullptr; }
    static bool Put(MarshalWriter& writer, BSTR value) { return PutBstr(writer, value); }
    static bool Get(MarshalReader& reader, BSTR* value) { return GetBstr(reader, value); }
    static void Free(BSTR& value) {
        SysFreeString(value);
        value = nullptr;
    }
};

template <> struct ValueCodec<VARIANT> {
    static VARIANT Empty() {
        VARIANT value;
        VariantInit(&value);
        return value;
    }
    static bool Put(MarshalWriter& writer, const VARIANT& value) { return PutVariant(writer, value); }
    static bool Get(MarshalReader& reader, VARIANT* value) { return GetVariant(reader, value); }
    static void Free(VARIANT& value) { VariantClear(&value); }
};

template <> struct ValueCodec<SAFEARRAY*> {
    static SAFEARRAY* Empty() { return nullptr; }
    static bool Put(MarshalWriter& writer, SAFEARRAY* value) { return PutSafeArray(writer, value); }
    static bool Get(MarshalReader& reader, SAFEARRAY** value) { return GetSafeArray(reader, value); }
    static void Free(SAFEARRAY*& value) {
        if (value != nullptr) {
            SafeArrayDestroy(value);
        }
        value = nullptr;
    }
};

} // namespace platform
