// Decoding and encoding UTF-8 and UTF-16, with replacement characters for bad sequences and a fast path for
// ASCII runs.
#include "platform/text/unicode.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
        return;
    }
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
}

// Decodes one UTF-8 sequence starting at text[i]; advances i past it. *pbValid (when given) says
// whether the bytes were a well-formed sequence, as a U+FFFD of the text itself decodes alike.
char32_t DecodeUtf8(std::string_view text, std::size_t& i, bool* pbValid = nullptr) {
    if (pbValid != nullptr) {
        *pbValid = false;
    }
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) {
        if (pbValid != nullptr) {
            *pbValid = true;
        }
        return lead;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        return kReplacement;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return kReplacement;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return kReplacement;
    }
    if (pbValid != nullptr) {
        *pbValid = true;
    }
    return cp;
}

} // namespace

namespace {

// Where the run of ASCII units that starts at i ends: four units a test, then one. Markup texts
// are nearly all ASCII, and each of their units tested on its own costs more than its copy.
std::size_t AsciiRunEnd(std::u16string_view text, std::size_t i) {
    for (std::uint64_t units = 0; i + 4 <= text.size(); i += 4) {
        std::memcpy(&units, text.data() + i, sizeof units);
        if ((units & 0xFF80FF80FF80FF80ULL) != 0) {
            break;
        }
    }
    while (i < text.size() && text[i] < 0x80) {
        ++i;
    }
    return i;
}

std::size_t AsciiRunEnd(std::string_view text, std::size_t i) {
    for (std::uint64_t bytes = 0; i + 8 <= text.size(); i += 8) {
        std::memcpy(&bytes, text.data() + i, sizeof bytes);
        if ((bytes & 0x8080808080808080ULL) != 0) {
            break;
        }
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) {
        ++i;
    }
    return i;
}

// Converts a run of ASCII units into the other character type, four units a step where words
// are laid out low byte first; dest holds run.size() units.
void NarrowAscii(std::u16string_view run, char* dest) {
    std::size_t k = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (std::uint64_t units = 0; k + 4 <= run.size(); k += 4) {
            std::memcpy(&units, run.data() + k, sizeof units);
            units = (units | (units >> 8)) & 0x0000FFFF0000FFFFULL;
            const auto bytes = static_cast<std::uint32_t>(units | (units >> 16));
            std::memcpy(dest + k, &bytes, sizeof bytes);
        }
    }
    for (; k < run.size(); ++k) {
        dest[k] = static_cast<char>(run[k]);
    }
}

void WidenAscii(std::string_view run, char16_t* dest) {
    std::size_t k = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (std::uint32_t bytes = 0; k + 4 <= run.size(); k += 4) {
            std::memcpy(&bytes, run.data() + k, sizeof bytes);
            std::uint64_t units = bytes;
            units = (units | (units << 16)) & 0x0000FFFF0000FFFFULL;
            units = (units | (units << 8)) & 0x00FF00FF00FF00FFULL;
            std::memcpy(dest + k, &units, sizeof units);
        }
    }
    for (; k < run.size(); ++k) {
        dest[k] = static_cast<char16_t>(static_cast<unsigned char>(run[k]));
    }
}

// Appends ASCII units as they are, through a buffer on the stack, a block at a time: an append
// from a range of the other character type would first build a string of its own, and a string
// grown first would fill its new room before it is written.
template <class To, class From>
void AppendAscii(std::basic_string<To>& out, std::basic_string_view<From> run) {
    constexpr std::size_t kBlock = 256;
    To block[kBlock];
    for (std::size_t at = 0; at < run.size(); at += kBlock) {
        const std::basic_string_view<From> part = run.substr(at, kBlock);
        if constexpr (std::is_same_v<To, char>) {
            NarrowAscii(part, block);
        } else {
            WidenAscii(part, block);
        }
        out.append(block, part.size());
    }
}

// Appends the text as UTF-8. A lone surrogate becomes U+FFFD, or, with bStopAtLone, ends the
// conversion: its index is returned (npos when the text had none).
std::size_t AppendUtf16AsUtf8(std::string& out, std::u16string_view text, bool bStopAtLone) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Runs of ASCII, nearly all of a markup text, go across a unit a byte.
        const std::size_t run = AsciiRunEnd(text, i);
        if (run != i) {
            AppendAscii(out, text.substr(i, run - i));
            i = run - 1;
            continue;
        }
        char32_t cp = text[i];
        if (IsHighSurrogate(cp) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(cp) || IsLowSurrogate(cp)) {
            if (bStopAtLone) {
                return i;
            }
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return std::u16string_view::npos;
}

} // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendUtf16AsUtf8(out, text, false);
    return out;
}

std::size_t Utf16ToUtf8Checked(std::u16string_view text, std::string& utf8) {
    utf8.clear();
    utf8.reserve(text.size());
    const std::size_t lone = AppendUtf16AsUtf8(utf8, text, true);
    if (lone != std::u16string_view::npos) {
        utf8.clear();
    }
    return lone;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t run = AsciiRunEnd(text, i);
        if (run != i) {
            AppendAscii(out, text.substr(i, run - i));
            i = run;
            continue;
        }
        AppendUtf16(out, DecodeUtf8(text, i));
    }
    return out;
}

std::size_t FindLoneSurrogate(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            ++i;
        } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
            return i;
        }
    }
    return std::u16string_view::npos;
}

std::size_t FindInvalidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        bool bValid = false;
        DecodeUtf8(text, i, &bValid);
        if (!bValid) {
            return at;
        }
    }
    return std::string_view::npos;
}

} // namespace platform
