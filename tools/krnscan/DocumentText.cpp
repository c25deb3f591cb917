// DecodeDocument: UTF-16 told by its byte-order mark or by the zero byte beside its first character, else
// UTF-8, each checked to be whole text and to declare no other encoding.
#include "tools/krnscan/DocumentText.h"

#include "platform/text/unicode.h"
#include "tools/krnscan/PrintableText.h"

namespace krnscan {
namespace {

// How much of a text's start an XML declaration may take, for the look at its encoding.
constexpr std::size_t kDeclarationLimit = 256;

std::u16string Utf16Units(std::string_view bytes, bool bigEndian) {
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        text[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return text;
}

// The encoding the XML declaration at the text's start names; empty when it names none.
std::u16string DeclaredEncoding(std::u16string_view text) {
    if (text.rfind(u"<?xml", 0) != 0 || text.size() < 6 ||
        (text[5] != u' ' && text[5] != u'\t' && text[5] != u'\r' && text[5] != u'\n')) {
        return {};
    }
    const std::u16string_view declaration = text.substr(0, text.find(u"?>"));
    std::size_t at = declaration.find(u"encoding");
    if (at == std::u16string_view::npos) {
        return {};
    }
    at = declaration.find_first_of(u"\"'", at);
    if (at == std::u16string_view::npos) {
        return {};
    }
    const std::size_t end = declaration.find(declaration[at], at + 1);
    return end == std::u16string_view::npos ? std::u16string()
                                            : std::u16string(declaration.substr(at + 1, end - at - 1));
}

// Nothing, with the reason, when the declaration names an encoding other than the driver's.
std::optional<std::u16string> Checked(std::u16string text, std::string* reason) {
    const std::u16string declared = DeclaredEncoding(text);
    if (!declared.empty() && !platform::EqualsNoCase(declared, u"UTF-8") &&
        !platform::EqualsNoCase(declared, u"UTF-16")) {
        *reason = "declares the encoding \"" + Printable(platform::Utf16ToUtf8(declared)) +
                  "\": a settings document is UTF-8 or UTF-16";
        return std::nullopt;
    }
    return text;
}

} // namespace

std::optional<std::u16string> DecodeDocument(std::string_view bytes, std::string* reason) {
    const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    const bool littleMark = starts("\xFF\xFE");
    const bool bigMark = starts("\xFE\xFF");
    // Without a mark, UTF-16 shows by the zero byte beside its first ASCII character.
    if (littleMark || bigMark || (bytes.size() >= 2 && (bytes[0] == '\0') != (bytes[1] == '\0'))) {
        const bool bigEndian = bigMark || (!littleMark && bytes[0] == '\0');
        const std::size_t skipped = littleMark || bigMark ? 2 : 0;
        const std::string_view units = bytes.substr(skipped);
        if (units.size() % 2 != 0) {
            *reason = "is not UTF-16 text: it ends inside a character";
            return std::nullopt;
        }
        std::u16string text = Utf16Units(units, bigEndian);
        if (const std::size_t lone = platform::FindLoneSurrogate(text); lone != std::u16string::npos) {
            *reason = "is not UTF-16 text: byte " + std::to_string(2 * lone + skipped) +
                      " starts half a surrogate pair";
            return std::nullopt;
        }
        return Checked(std::move(text), reason);
    }
    const std::size_t skipped = starts("\xEF\xBB\xBF") ? 3 : 0;
    const std::string_view utf8 = bytes.substr(skipped);
    // The declaration first: it is ASCII, and it tells text in another encoding by its name.
    const std::string_view declaration = utf8.substr(0, utf8.find("?>"));
    if (!Checked(platform::Utf8ToUtf16(declaration.substr(0, kDeclarationLimit)), reason)) {
        return std::nullopt;
    }
    if (const std::size_t bad = platform::FindInvalidUtf8(utf8); bad != std::string_view::npos) {
        *reason = "is neither UTF-8 nor UTF-16 text: byte " + std::to_string(bad + skipped) +
                  " is no part of a UTF-8 character";
        return std::nullopt;
    }
    return platform::Utf8ToUtf16(utf8);
}

} // namespace krnscan
