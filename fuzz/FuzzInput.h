// Reads a fuzzer's bytes as the pieces a target needs: single bytes, length-prefixed chunks and
// the rest as UTF-16 text. Every read is cut to what is left, so a target never reads past the
// end and a short input simply runs out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_bytes(data, size) {}

    bool Empty() const { return m_bytes.empty(); }
    std::size_t Left() const { return m_bytes.size(); }

    // The next byte, or 0 when none is left.
    std::uint8_t Byte() {
        if (m_bytes.empty()) {
            return 0;
        }
        const std::uint8_t value = m_bytes.front();
        m_bytes = m_bytes.subspan(1);
        return value;
    }

    // A chunk announced by a little-endian u16 byte count, cut to what is left.
    std::span<const std::uint8_t> Chunk() {
        std::size_t size = Byte();
        size |= static_cast<std::size_t>(Byte()) << 8;
        return Take(size);
    }

    std::span<const std::uint8_t> Rest() { return Take(m_bytes.size()); }

    // The rest as UTF-16LE units, unchecked: lone surrogates and odd characters stay as they are.
    std::u16string WideRest() { return Wide(Rest()); }

    static std::u16string Wide(std::span<const std::uint8_t> bytes) {
        std::u16string text(bytes.size() / 2, u'\0');
        for (std::size_t i = 0; i < text.size(); ++i) {
            text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        }
        return text;
    }

private:
    std::span<const std::uint8_t> Take(std::size_t size) {
        const std::size_t taken = size < m_bytes.size() ? size : m_bytes.size();
        const std::span<const std::uint8_t> chunk = m_bytes.first(taken);
        m_bytes = m_bytes.subspan(taken);
        return chunk;
    }

    std::span<const std::uint8_t> m_bytes;
};

} // namespace fuzz
