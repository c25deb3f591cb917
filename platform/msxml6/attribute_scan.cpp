// The scan for crowded start tags, one scanner over UTF-8 bytes and UTF-16 units alike: it steps past
// comments, CDATA sections, processing instructions and declarations, and counts the attributes of each start
// tag.
#include "platform/msxml6/attribute_scan.h"

#include <algorithm>
#include <string_view>

namespace platform::xml::detail {
namespace {

// A code unit outside ASCII reads as this, which is no markup character.
constexpr char kOther = '\x01';

class ByteUnits {
public:
    explicit ByteUnits(std::string_view bytes) : m_bytes(bytes) {}
    std::size_t Size() const { return m_bytes.size(); }
    char At(std::size_t i) const {
        const auto unit = static_cast<unsigned char>(m_bytes[i]);
        return unit < 0x80 ? static_cast<char>(unit) : kOther;
    }

private:
    std::string_view m_bytes;
};

class Utf16Units {
public:
    Utf16Units(std::string_view bytes, bool bigEndian) : m_bytes(bytes), m_bigEndian(bigEndian) {}
    std::size_t Size() const { return m_bytes.size() / 2; }
    char At(std::size_t i) const {
        const auto first = static_cast<unsigned char>(m_bytes[2 * i]);
        const auto second = static_cast<unsigned char>(m_bytes[2 * i + 1]);
        const unsigned unit = m_bigEndian ? (first << 8) | second : (second << 8) | first;
        return unit < 0x80 ? static_cast<char>(unit) : kOther;
    }

private:
    std::string_view m_bytes;
    bool m_bigEndian;
};

template <class Units> class StartTagScanner {
public:
    StartTagScanner(const Units& units, std::size_t maxAttributes)
        : m_units(units), m_size(units.Size()), m_maxAttributes(maxAttributes) {}

    std::optional<TextPosition> Run() {
        while (m_pos < m_size) {
            if (m_units.At(m_pos) != '<') {
                Step();
            } else if (LooksAt("<!--")) {
                SkipConstruct(4, "-->");
            } else if (LooksAt("<![CDATA[")) {
                SkipConstruct(9, "]]>");
            } else if (LooksAt("<?")) {
                SkipConstruct(2, "?>");
            } else if (LooksAt("<!")) {
                SkipDeclaration();
            } else if (LooksAt("</")) {
                Advance(2);
            } else {
                const TextPosition start{m_line, static_cast<LONG>(m_pos - m_lineStart + 1)};
                if (StartTagIsCrowded()) {
                    return start;
                }
            }
        }
        return std::nullopt;
    }

private:
    bool LooksAt(std::string_view text) const {
        if (m_size - m_pos < text.size()) {
            return false;
        }
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (m_units.At(m_pos + i) != text[i]) {
                return false;
            }
        }
        return true;
    }

    void Step() {
        if (m_units.At(m_pos) == '\n') {
            ++m_line;
            m_lineStart = m_pos + 1;
        }
        ++m_pos;
    }

    void Advance(std::size_t count) {
        for (std::size_t i = 0; i < count && m_pos < m_size; ++i) {
            Step();
        }
    }

    // Past the opening, then past the first closing after it (or to the end of the text).
    void SkipConstruct(std::size_t openingLength, std::string_view closing) {
        Advance(openingLength);
        while (m_pos < m_size && !LooksAt(closing)) {
            Step();
        }
        Advance(closing.size());
    }

    // At a quote: past the quote that closes it.
    void SkipQuoted() {
        const char quote = m_units.At(m_pos);
        Step();
        while (m_pos < m_size && m_units.At(m_pos) != quote) {
            Step();
        }
        Advance(1);
    }

    // "<!DOCTYPE ...>" with its internal subset, whose declarations hold quoted literals, comments
    // and processing instructions.
    void SkipDeclaration() {
        Advance(2);
        int subsetDepth = 0;
        while (m_pos < m_size) {
            const char c = m_units.At(m_pos);
            if (c == '"' || c == '\'') {
                SkipQuoted();
            } else if (subsetDepth > 0 && LooksAt("<!--")) {
                SkipConstruct(4, "-->");
            } else if (subsetDepth > 0 && LooksAt("<?")) {
                SkipConstruct(2, "?>");
            } else {
                Step();
                if (c == '[') {
                    ++subsetDepth;
                } else if (c == ']' && subsetDepth > 0) {
                    --subsetDepth;
                } else if (c == '>' && subsetDepth == 0) {
                    return;
                }
            }
        }
    }

    // At the '<' of a start tag: past its '>', counting one attribute for each '=' outside quotes.
    bool StartTagIsCrowded() {
        Step();
        std::size_t attributes = 0;
        while (m_pos < m_size) {
            const char c = m_units.At(m_pos);
            if (c == '"' || c == '\'') {
                SkipQuoted();
                continue;
            }
            if (c == '<') {
                return false; // not well-formed; the parser tells where
            }
            Step();
            if (c == '>') {
                return false;
            }
            if (c == '=' && ++attributes > m_maxAttributes) {
                return true;
            }
        }
        return false;
    }

    const Units& m_units;
    const std::size_t m_size;
    const std::size_t m_maxAttributes;
    std::size_t m_pos = 0;
    std::size_t m_lineStart = 0;
    LONG m_line = 1;
};

template <class Units> std::optional<TextPosition> Scan(const Units& units, std::size_t maxAttributes) {
    return StartTagScanner<Units>(units, maxAttributes).Run();
}

bool StartsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

} // namespace

std::optional<TextPosition> FindCrowdedStartTag(std::string_view bytes, bool bytesAreUtf8,
                                                std::size_t maxAttributes) {
    using namespace std::string_view_literals;
    // The scan counts one attribute for each '=' of a tag, and every '=' of the text, in any
    // encoding it reads, holds a byte '=': a text with few of them has no crowded tag, and most
    // texts are told so by one quick count instead of a walk through their markup.
    if (static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '=')) <= maxAttributes) {
        return std::nullopt;
    }
    if (!bytesAreUtf8) {
        if (StartsWith(bytes, "\xff\xfe"sv) || StartsWith(bytes, "<\0?\0"sv)) {
            return Scan(Utf16Units(bytes, false), maxAttributes);
        }
        if (StartsWith(bytes, "\xfe\xff"sv) || StartsWith(bytes, "\0<\0?"sv)) {
            return Scan(Utf16Units(bytes, true), maxAttributes);
        }
    }
    return Scan(ByteUnits(bytes), maxAttributes);
}

} // namespace platform::xml::detail
