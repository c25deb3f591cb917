// The encoding of the messages between the platform server and its clients. A message is one
// packet: fixed-width little-endian integers, texts as a count of UTF-16 units and the units,
// lists as a count and the items, records field by field. A record type lists its fields once,
//     template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
//         visit(self.name, self.count);
//     }
// and both directions follow that list. Reading checks every count against what arrived and
// against the limits below, so a hostile or truncated packet fails to decode instead of being
// read past its end.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace platform::wire {

// The largest packet either side sends or accepts.
constexpr std::size_t kMaxMessageBytes = 16384;
// The longest text, in UTF-16 units, and the longest list, in items, that a packet may carry.
constexpr std::uint32_t kMaxTextUnits = 4096;
constexpr std::uint32_t kMaxListItems = 256;

// The unsigned integer that carries a value of T on the wire.
template <class T> struct WireInteger { using Type = std::make_unsigned_t<T>; };
template <class T>
requires std::is_enum_v<T>
struct WireInteger<T> {
    using Type = std::make_unsigned_t<std::underlying_type_t<T>>;
};
template <> struct WireInteger<bool> { using Type = std::uint8_t; };
template <class T> using WireIntegerOf = typename WireInteger<T>::Type;

class Writer {
public:
    template <class... T> void operator()(const T&... values) { (Put(values), ...); }

    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    // True once the message has grown past kMaxMessageBytes: it must not be sent.
    bool TooLarge() const { return m_bytes.size() > kMaxMessageBytes; }

private:
    template <class T>
    requires std::integral<T> || std::is_enum_v<T>
    void Put(T value) {
        const auto bits = static_cast<WireIntegerOf<T>>(value);
        for (std::size_t i = 0; i < sizeof bits; ++i) {
            m_bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        }
    }

    void Put(const std::u16string& text) {
        Put(static_cast<std::uint32_t>(text.size()));
        for (char16_t unit : text) {
            Put(static_cast<std::uint16_t>(unit));
        }
    }

    template <class T> void Put(const std::vector<T>& items) {
        Put(static_cast<std::uint32_t>(items.size()));
        for (const T& item : items) {
            Put(item);
        }
    }

    template <class T>
    requires requires(const T& value, Writer& writer) { T::Fields(value, writer); }
    void Put(const T& record) { T::Fields(record, *this); }

    std::vector<std::uint8_t> m_bytes;
};

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_at(data), m_left(size) {}
    explicit Reader(const std::vector<std::uint8_t>& bytes) : Reader(bytes.data(), bytes.size()) {}

    template <class... T> void operator()(T&... values) { (Get(values), ...); }

    // False once anything failed to decode; everything read after that is left as it was.
    bool Ok() const { return m_ok; }
    // True when the whole packet was read and nothing failed.
    bool Complete() const { return m_ok && m_left == 0; }

private:
    template <class T>
    requires std::integral<T> || std::is_enum_v<T>
    void Get(T& value) {
        using Raw = WireIntegerOf<T>;
        if (!Take(sizeof(Raw))) {
            return;
        }
        Raw bits = 0;
        for (std::size_t i = 0; i < sizeof bits; ++i) {
            bits = static_cast<Raw>(bits | static_cast<Raw>(static_cast<Raw>(m_at[i]) << (8 * i)));
        }
        m_at += sizeof bits;
        if constexpr (std::is_same_v<T, bool>) {
            if (bits > 1) {
                m_ok = false;
                return;
            }
            value = bits != 0;
        } else {
            value = static_cast<T>(bits);
        }
    }

    void Get(std::u16string& text) {
        std::uint32_t count = 0;
        Get(count);
        if (!m_ok || count > kMaxTextUnits || count > m_left / 2) {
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

    template <class T> void Get(std::vector<T>& items) {
        std::uint32_t count = 0;
        Get(count);
        if (!m_ok || count > kMaxListItems || count > m_left) {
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

    template <class T>
    requires requires(T& value, Reader& reader) { T::Fields(value, reader); }
    void Get(T& record) { T::Fields(record, *this); }

    bool Take(std::size_t bytes) {
        if (!m_ok || bytes > m_left) {
            m_ok = false;
            return false;
        }
        m_left -= bytes;
        return true;
    }

    const std::uint8_t* m_at;
    std::size_t m_left;
    bool m_ok = true;
};

} // namespace platform::wire
