// How each parameter of a remote method crosses: the value codecs (integers and GUIDs here; BSTR,
// VARIANT and byte SAFEARRAY in platform/oleaut32/automation_marshal.h) and the directions [in],
// [out] and [in,out]. The proxy end sends and receives through the caller's arguments; the stub
// end keeps each argument in a slot of its own for the call and frees what the call left in it.
//
// [in] takes a value, a const reference or a pointer (null crosses as null); [out] and [in,out]
// take a pointer, which may be null. [out] values are set empty before the call and travel back
// whatever the method answers; [in,out] values are replaced, the old value freed, when the answer
// comes.
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "platform/ole32/remote/marshal_buffer.h"

namespace platform {

struct In {};
struct Out {};
struct InOut {};

template <class T> struct ValueCodec;

template <class T>
requires std::is_arithmetic_v<T> || std::is_enum_v<T>
struct ValueCodec<T> {
    static T Empty() { return T{}; }
    static bool Put(MarshalWriter& writer, const T& value) {
        writer(value);
        return true;
    }
    static bool Get(MarshalReader& reader, T* value) {
        reader(*value);
        return reader.Ok();
    }
    static void Free(T&) {}
};

template <> struct ValueCodec<GUID> {
    static GUID Empty() { return GUID{}; }
    static bool Put(MarshalWriter& writer, const GUID& value) {
        writer.PutGuid(value);
        return true;
    }
    static bool Get(MarshalReader& reader, GUID* value) { return reader.GetGuid(*value); }
    static void Free(GUID&) {}
};

// A BSTR is a pointer to char16_t: without oleaut32's codecs (platform/oleaut32/automation_marshal.h)
// it would cross as a pointer to one character. No parameter is a single character, so a
// char16_t value does not cross at all, and a BSTR parameter without the codecs fails to compile.
template <> struct ValueCodec<char16_t>;

template <class T>
concept Marshallable = requires {
    ValueCodec<T>::Empty();
};

// One argument slot of the stub: the value the call gets, freed when the slot goes.
template <class T> struct StubValue {
    T value = ValueCodec<T>::Empty();
    bool present = false;

    StubValue() = default;
    StubValue(const StubValue&) = delete;
    StubValue& operator=(const StubValue&) = delete;
    ~StubValue() { ValueCodec<T>::Free(value); }

    bool ReadPresence(MarshalReader& reader) {
        std::uint8_t flag = 0;
        if (!reader.GetU8(flag) || flag > 1) {
            return false;
        }
        present = flag != 0;
        return true;
    }
};

template <class Direction, class P> struct Param;

// [in] by value.
template <Marshallable P> struct Param<In, P> {
    static bool Send(MarshalWriter& writer, P argument) { return ValueCodec<P>::Put(writer, argument); }
    static bool Receive(MarshalReader&, P) { return true; }

    struct Slot : StubValue<P> {
        bool Read(MarshalReader& reader) { return ValueCodec<P>::Get(reader, &this->value); }
        P Argument() { return this->value; }
        bool Write(MarshalWriter&) { return true; }
    };
};

// [in] by const reference (REFIID, REFGUID).
template <Marshallable T> struct Param<In, const T&> {
    static bool Send(MarshalWriter& writer, const T& argument) {
        return ValueCodec<T>::Put(writer, argument);
    }
    static bool Receive(MarshalReader&, const T&) { return true; }

    struct Slot : StubValue<T> {
        bool Read(MarshalReader& reader) { return ValueCodec<T>::Get(reader, &this->value); }
        const T& Argument() { return this->value; }
        bool Write(MarshalWriter&) { return true; }
    };
};

// [in] through a pointer that may be null.
template <Marshallable T>
requires(!Marshallable<T*>) struct Param<In, T*> {
    static bool Send(MarshalWriter& writer, T* argument) {
        writer.PutU8(argument != nullptr ? 1 : 0);
        return argument == nullptr || ValueCodec<T>::Put(writer, *argument);
    }
    static bool Receive(MarshalReader&, T*) { return true; }

    struct Slot : StubValue<T> {
        bool Read(MarshalReader& reader) {
            return this->ReadPresence(reader) && (!this->present || ValueCodec<T>::Get(reader, &this->value));
        }
        T* Argument() { return this->present ? &this->value : nullptr; }
        bool Write(MarshalWriter&) { return true; }
    };
};

template <Marshallable T> struct Param<Out, T*> {
    static bool Send(MarshalWriter& writer, T* argument) {
        if (argument != nullptr) {
            *argument = ValueCodec<T>::Empty();
        }
        writer.PutU8(argument != nullptr ? 1 : 0);
        return true;
    }
    static bool Receive(MarshalReader& reader, T* argument) {
        return argument == nullptr || ValueCodec<T>::Get(reader, argument);
    }

    struct Slot : StubValue<T> {
        bool Read(MarshalReader& reader) { return this->ReadPresence(reader); }
        T* Argument() { return this->present ? &this->value : nullptr; }
        bool Write(MarshalWriter& writer) {
            return !this->present || ValueCodec<T>::Put(writer, this->value);
        }
    };
};

template <Marshallable T> struct Param<InOut, T*> {
    static bool Send(MarshalWriter& writer, T* argument) {
        writer.PutU8(argument != nullptr ? 1 : 0);
        return argument == nullptr || ValueCodec<T>::Put(writer, *argument);
    }
    static bool Receive(MarshalReader& reader, T* argument) {
        if (argument == nullptr) {
            return true;
        }
        T fresh = ValueCodec<T>::Empty();
        if (!ValueCodec<T>::Get(reader, &fresh)) {
            return false;
        }
        ValueCodec<T>::Free(*argument);
        *argument = fresh;
        return true;
    }

    struct Slot : StubValue<T> {
        bool Read(MarshalReader& reader) {
            return this->ReadPresence(reader) && (!this->present || ValueCodec<T>::Get(reader, &this->value));
        }
        T* Argument() { return this->present ? &this->value : nullptr; }
        bool Write(MarshalWriter& writer) {
            return !this->present || ValueCodec<T>::Put(writer, this->value);
        }
    };
};

} // namespace platform
