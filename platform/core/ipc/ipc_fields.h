// The field encoding of every message that the platform's processes exchange (the platform
// server's protocol, the COM channel, the USB link): fixed-width little-endian integers (a bool as
// one byte, 0 or 1; an enumeration as its underlying integer; a floating-point number as its
// bits), texts as a count of UTF-16 units and the units, lists as a count and the items, fixed
// arrays item by item, a GUID as its four parts, records field by field. A record lists its
// fields once,
//     template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
//         visit(self.name, self.count);
//     }
// and writing, reading and sizing all follow that list. Reading checks every count against what
// arrived and against the reader's limits, so a hostile or truncated message fails to decode
// instead of being read past its end.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/winapi/guid.h"

namespace platform::ipc {

// The unsigned integer that carries a value of T.
template <class T> struct WireInteger { using Type = std::make_unsigned_t<T>; };
template <class T>
requires std::is_enum_v<T>
struct WireInteger<T> {
    using Type = std::make_unsigned_t<std::underlying_type_t<T>>;
};
template <> struct WireInteger<bool> { using Type = std::uint8_t; };
template <> struct WireInteger<float> { using Type = std::uint32_t; };
template <> struct WireInteger<double> { using Type = std::uint64_t; };
template <class T> using WireIntegerOf = typename WireInteger<T>::Type;

template <class T>
concept Scalar = std::integral<T> || std::is_enum_v<T> || std::same_as<T, float> || std::same_as<T, double>;

template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};

template <class T, class Visitor>
concept RecordFor = requires(T& value, Visitor& visitor) {
    std::remove_const_t<T>::Fields(value, visitor);
};

// What a reader accepts beyond what arrived: its longest text, in UTF-16 units, and its longest
// list, in items.
struct FieldLimits {
    std::uint32_t maxTextUnits = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t maxListItems = std::numeric_limits<std::uint32_t>::max();
};

class FieldWriter {
public:
    template <class... T> void operator()(const T&... values) { (Put(values), ...); }

    // Bytes as they are, without a count: a body whose end is the message's.
    void Raw(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    }

    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }
    std::size_t Size() const { return m_bytes.size(); }

private:
    template <class T> void Put(const T& value) {
        if constexpr (Scalar<T>) {
            WireIntegerOf<T> bits{};
            if constexpr (std::is_floating_point_v<T>) {
                bits = std::bit_cast<WireIntegerOf<T>>(value);
            } else {
                bits = static_cast<WireIntegerOf<T>>(value);
            }
            for (std::size_t i = 0; i < sizeof bits; ++i) {
                m_bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
            }
        } else if constexpr (std::is_array_v<T>) {
            for (const auto& item : value) {
                Put(item);
            }
        } else if constexpr (std::is_same_v<T, GUID>) {
            Put(value.Data1);
            Put(value.Data2);
            Put(value.Data3);
            Put(value.Data4);
        } else if constexpr (std::is_same_v<T, std::u16string>) {
            Put(static_cast<std::uint32_t>(value.size()));
            for (char16_t unit : value) {
                Put(static_cast<std::uint16_t>(unit));
            }
        } else if constexpr (IsVector<T>::value) {
            Put(static_cast<std::uint32_t>(value.size()));
            for (const auto& item : value) {
                Put(item);
            }
        } else {
            static_assert(RecordFor<const T, FieldWriter>, "a field the encoding knows");
            T::Fields(value, *this);
        }
    }

    std::vector<std::uint8_t> m_bytes;
};

class FieldReader {
public:
    FieldReader(const std::uint8_t* data, std::size_t size, FieldLimits limits = {})
        : m_at(data), m_left(size), m_limits(limits) {}
    explicit FieldReader(const std::vector<std::uint8_t>& bytes, FieldLimits limits = {})
        : FieldReader(bytes.data(), bytes.size(), limits) {}

    template <class... T> void operator()(T&... values) { (Get(values), ...); }

    // The next size bytes, now read; null, and the reader failed, when fewer are left (null too
    // for 0 bytes of an empty buffer: Ok() tells).
    const std::uint8_t* Take(std::size_t size) {
        if (!m_ok || size > m_left) {
            m_ok = false;
            return nullptr;
        }
        const std::uint8_t* taken = m_at;
        m_at += size;
        m_left -= size;
        return taken;
    }
    // Copies the next size bytes as they are; false, and the reader failed, when fewer are left.
    bool Raw(void* data, std::size_t size);

    // What is left to read.
    const std::uint8_t* Position() const { return m_at; }
    std::size_t Left() const { return m_left; }

    // For a decoder above this one that refuses a value it read: everything after fails too.
    bool Fail() {
        m_ok = false;
        return false;
    }
    // False once anything failed to decode; everything read after that is left as it was.
    bool Ok() const { return m_ok; }
    // True when the whole message was read and nothing failed.
    bool Complete() const { return m_ok && m_left == 0; }

private:
    template <class T> void Get(T& value) {
        if constexpr (Scalar<T>) {
            using Raw = WireIntegerOf<T>;
            const std::uint8_t* at = Take(sizeof(Raw));
            if (at == nullptr) {
                return;
            }
            Raw bits = 0;
            for (std::size_t i = 0; i < sizeof bits; ++i) {
                bits = static_cast<Raw>(bits | static_cast<Raw>(static_cast<Raw>(at[i]) << (8 * i)));
            }
            if constexpr (std::is_same_v<T, bool>) {
                if (bits > 1) {
                    m_ok = false;
                    return;
                }
                value = bits != 0;
            } else if constexpr (std::is_floating_point_v<T>) {
                value = std::bit_cast<T>(bits);
            } else {
                value = static_cast<T>(bits);
            }
        } else if constexpr (std::is_array_v<T>) {
            for (auto& item : value) {
                Get(item);
            }
        } else if constexpr (std::is_same_v<T, GUID>) {
            GUID read{};
            (*this)(read.Data1, read.Data2, read.Data3, read.Data4);
            if (m_ok) {
                value = read;
            }
        } else if constexpr (std::is_same_v<T, std::u16string>) {
            GetText(value);
        } else if constexpr (IsVector<T>::value) {
            GetList(value);
        } else {
            static_assert(RecordFor<T, FieldReader>, "a field the encoding knows");
            T::Fields(value, *this);
        }
    }

    void GetText(std::u16string& text) {
        std::uint32_t count = 0;
        Get(count);
        if (!m_ok || count > m_limits.maxTextUnits || count > m_left / 2) {
            m_ok = false;
            return;
        }
        std::u16string read(count, u'\0');
        for (char16_t& unit : read) {
            std::uint16_t raw = 0;
            Get(raw);
            unit = static_cast<char16_t>(raw);
        }
        if (m_ok) {
            text = std::move(read);
        }
    }

    template <class T> void GetList(std::vector<T>& items) {
        std::uint32_t count = 0;
        Get(count);
        // Every item takes a byte at least: a count beyond what is left is a lie.
        if (!m_ok || count > m_limits.maxListItems || count > m_left) {
            m_ok = false;
            return;
        }
        std::vector<T> read(count);
        for (T& item : read) {
            Get(item);
        }
        if (m_ok) {
            items = std::move(read);
        }
    }

    const std::uint8_t* m_at;
    std::size_t m_left;
    const FieldLimits m_limits;
    bool m_ok = true;
};

inline bool FieldReader::Raw(void* data, std::size_t size) {
    const std::uint8_t* at = Take(size);
    if (!m_ok) {
        return false;
    }
    if (size != 0) {
        std::memcpy(data, at, size);
    }
    return true;
}

// Counts the bytes of values made only of fixed-size fields: integers, enumerations, floats,
// GUIDs, and arrays and records of them.
class FieldCounter {
public:
    template <class... T> constexpr void operator()(const T&... values) { (Count(values), ...); }
    constexpr std::size_t Bytes() const { return m_bytes; }

private:
    template <class T> constexpr void Count(const T& value) {
        if constexpr (Scalar<T>) {
            m_bytes += sizeof(WireIntegerOf<T>);
        } else if constexpr (std::is_array_v<T>) {
            for (const auto& item : value) {
                Count(item);
            }
        } else if constexpr (std::is_same_v<T, GUID>) {
            (*this)(value.Data1, value.Data2, value.Data3, value.Data4);
        } else {
            static_assert(RecordFor<const T, FieldCounter>, "a field of fixed size");
            T::Fields(value, *this);
        }
    }

    std::size_t m_bytes = 0;
};

// The encoded size of a record of fixed-size fields; a constant when its Fields is constexpr.
template <class T> constexpr std::size_t FixedSize() {
    FieldCounter counter;
    counter(T{});
    return counter.Bytes();
}

template <class... T> std::vector<std::uint8_t> Encode(const T&... values) {
    FieldWriter writer;
    writer(values...);
    return writer.Take();
}

// True when the bytes hold exactly the values: nothing short, broken or left over.
template <class... T> bool Decode(std::span<const std::uint8_t> bytes, T&... values) {
    FieldReader reader(bytes.data(), bytes.size());
    reader(values...);
    return reader.Complete();
}

} // namespace platform::ipc
