// Charset over iconv: conversions both ways with Windows' substitutions, the configured ANSI set, and UTF-8.
#include "platform/text/charset.h"

#include <iconv.h>
#include <pthread.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/host_variable_hook.h"

#include "platform/text/text_helpers.h"

namespace platform {
namespace {

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr char16_t kReplacement = 0xFFFD;
constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    ~Iconv() {
        if (Valid()) {
            ::iconv_close(cd_);
        }
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts until the input is used up (0) or a sequence stops it (EILSEQ, or EINVAL for one
    // cut short at the end); the input is left at that sequence.
    int Convert(std::string_view& input, std::string& output) {
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        int error = 0;
        while (inLeft > 0) {
            const std::size_t used = output.size();
            output.resize(used + std::max<std::size_t>(64, inLeft * 4));
            char* out = output.data() + used;
            std::size_t outLeft = output.size() - used;
            const std::size_t result = ::iconv(cd_, &in, &inLeft, &out, &outLeft);
            output.resize(output.size() - outLeft);
            if (result != static_cast<std::size_t>(-1)) {
                break;
            }
            if (errno != E2BIG) {
                error = errno;
                break;
            }
        }
        input = std::string_view(in, inLeft);
        return error;
    }

    void Reset() { ::iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

    // Writes what ends a shift state and returns to the initial state.
    void Finish(std::string& output) {
        char buffer[16];
        char* out = buffer;
        std::size_t outLeft = sizeof(buffer);
        ::iconv(cd_, nullptr, nullptr, &out, &outLeft);
        output.append(buffer, sizeof(buffer) - outLeft);
    }

private:
    iconv_t cd_;
};

// The set was accepted when its Charset was made, so a failing open can only be exhaustion.
void ThrowIfInvalid(const Iconv& cd) {
    if (!cd.Valid()) {
        throw std::bad_alloc();
    }
}

// Opening a converter looks the set up and builds its tables, which costs far more than
// converting a line of text; every profile read and every code-page call converts. So each
// thread keeps the converters it used last (a converter serves one thread at a time), each
// returned to its initial state before it is handed out again.
class ConverterCache {
public:
    Iconv& Get(const char* to, const std::string& from) {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].to == to && m_entries[i].from == from) {
                std::rotate(m_entries.begin() + static_cast<std::ptrdiff_t>(i),
                            m_entries.begin() + static_cast<std::ptrdiff_t>(i) + 1, m_entries.end());
                Iconv& cd = *m_entries.back().cd;
                cd.Reset();
                return cd;
            }
        }
        auto cd = std::make_unique<Iconv>(to, from.c_str());
        ThrowIfInvalid(*cd);
        if (m_entries.size() == kMaxConverters) {
            m_entries.erase(m_entries.begin());
        }
        m_entries.push_back(Entry{to, from, std::move(cd)});
        return *m_entries.back().cd;
    }

private:
    // A process converts between UTF-16 and a few sets: its ANSI set, UTF-8, a code page asked for.
    static constexpr std::size_t kMaxConverters = 8;

    struct Entry {
        std::string to;
        std::string from;
        std::unique_ptr<Iconv> cd;
    };
    std::vector<Entry> m_entries; // the one used last at the end
};

// The caches hang off a thread key rather than a thread_local object: registering a thread_local
// object's destructor takes the dynamic loader's lock, which a module's unload holds while it
// waits for the module's threads to end, and those threads convert text.
pthread_key_t ConverterCacheKey() {
    static const pthread_key_t key = [] {
        pthread_key_t created{};
        if (pthread_key_create(&created, [](void* cache) { delete static_cast<ConverterCache*>(cache); }) !=
            0) {
            throw std::bad_alloc();
        }
        return created;
    }();
    return key;
}

Iconv& Converter(const char* to, const std::string& from) {
    const pthread_key_t key = ConverterCacheKey();
    auto* cache = static_cast<ConverterCache*>(pthread_getspecific(key));
    if (cache == nullptr) {
        auto created = std::make_unique<ConverterCache>();
        if (pthread_setspecific(key, created.get()) != 0) {
            throw std::bad_alloc();
        }
        cache = created.release();
    }
    return cache->Get(to, from);
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

char16_t UnitAt(std::string_view utf16, std::size_t index) {
    char16_t unit = 0;
    std::memcpy(&unit, utf16.data() + 2 * index, sizeof(unit));
    return unit;
}

void AppendUnit(std::string& utf16, char16_t unit) {
    char bytes[sizeof(unit)];
    std::memcpy(bytes, &unit, sizeof(unit));
    utf16.append(bytes, sizeof(bytes));
}

std::string UpperCaseName(std::string text) {
    for (char& c : text) {
        c = UpperCase(c);
    }
    return text;
}

UINT Number(std::string_view digits) {
    if (digits.empty() || digits.size() > 5) {
        return 0;
    }
    UINT value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return 0;
        }
        value = value * 10 + static_cast<UINT>(c - '0');
    }
    return value;
}

bool IsUtf8Name(const std::string& upper) {
    return upper == "UTF-8" || upper == "UTF8";
}

UINT CodePageOfName(const std::string& upper) {
    if (IsUtf8Name(upper)) {
        return CP_UTF8;
    }
    for (const std::string_view prefix : {"WINDOWS-", "CP", "IBM"}) {
        if (upper.starts_with(prefix)) {
            return Number(std::string_view(upper).substr(prefix.size()));
        }
    }
    for (const std::string_view prefix : {"ISO-8859-", "ISO8859-"}) {
        if (upper.starts_with(prefix)) {
            const UINT part = Number(std::string_view(upper).substr(prefix.size()));
            return part >= 1 && part <= 15 ? 28590 + part : 0;
        }
    }
    return 0;
}

} // namespace

std::optional<Charset> Charset::Open(const std::string& name) {
    const Iconv encoder(name.c_str(), kUtf16);
    const Iconv decoder(kUtf16, name.c_str());
    if (!encoder.Valid() || !decoder.Valid()) {
        return std::nullopt;
    }
    return Charset(name, IsUtf8Name(UpperCaseName(name)));
}

Charset::Charset(std::string name, bool utf8)
    : name_(std::move(name)), codePage_(CodePageOfName(UpperCaseName(name_))), utf8_(utf8) {
    if (utf8_) {
        return;
    }
    Iconv decoder(kUtf16, name_.c_str());
    ThrowIfInvalid(decoder);
    for (unsigned byte = 0x80; byte <= 0x9F; ++byte) {
        const char single = static_cast<char>(byte);
        std::string_view input(&single, 1);
        std::string ignored;
        c1Holes_[byte - 0x80] = decoder.Convert(input, ignored) == EILSEQ;
        decoder.Reset();
    }
}

Charset::Encoded Charset::Encode(std::u16string_view text, char defaultChar) const {
    Encoded result;
    Iconv& encoder = Converter(name_.c_str(), kUtf16);
    std::string_view input(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    while (encoder.Convert(input, result.bytes) != 0) {
        const char16_t unit = UnitAt(input, 0);
        const bool pair = IsHighSurrogate(unit) && input.size() >= 4 && IsLowSurrogate(UnitAt(input, 1));
        input.remove_prefix(pair ? 4 : 2);
        if (utf8_) {
            result.bytes += kUtf8Replacement;
        } else if (unit >= 0x80 && unit <= 0x9F && c1Holes_[unit - 0x80]) {
            result.bytes += static_cast<char>(unit);
        } else {
            result.bytes += defaultChar;
            result.usedDefault = true;
        }
    }
    encoder.Finish(result.bytes);
    return result;
}

Charset::Decoded Charset::Decode(std::string_view bytes) const {
    Decoded result;
    Iconv& decoder = Converter(kUtf16, name_);
    std::string utf16;
    std::string_view input = bytes;
    while (true) {
        const int error = decoder.Convert(input, utf16);
        if (error == 0) {
            break;
        }
        const auto byte = static_cast<unsigned char>(input[0]);
        if (!utf8_ && byte >= 0x80 && byte <= 0x9F && c1Holes_[byte - 0x80]) {
            AppendUnit(utf16, byte);
        } else {
            AppendUnit(utf16, kReplacement);
            result.invalid = true;
        }
        // A sequence cut short by the end of the text is one bad character, not several.
        input.remove_prefix(error == EINVAL ? input.size() : 1);
    }
    // A set whose characters may combine with the next (CP1258) holds the last one back until the
    // end is announced.
    decoder.Finish(utf16);
    result.text.resize(utf16.size() / sizeof(char16_t));
    std::memcpy(result.text.data(), utf16.data(), result.text.size() * sizeof(char16_t));
    return result;
}

Charset ChooseAnsiCharset(const char* name) {
    if (name != nullptr && *name != 0) {
        if (std::optional<Charset> chosen = Charset::Open(name)) {
            return *chosen;
        }
        std::fprintf(stderr,
                     "platform: KRN_CODEPAGE names \"%s\", a character set iconv does not know; "
                     "using WINDOWS-1252\n",
                     name);
    }
    if (std::optional<Charset> fallback = Charset::Open("WINDOWS-1252")) {
        return *fallback;
    }
    return Charset::Open("ISO-8859-1").value();
}

const Charset& AnsiCharset() {
    static const Charset charset = [] {
        const std::optional<std::string> configured = ReadHostVariable("KRN_CODEPAGE");
        return ChooseAnsiCharset(configured ? configured->c_str() : nullptr);
    }();
    return charset;
}

const Charset& Utf8Charset() {
    static const Charset charset = Charset::Open("UTF-8").value();
    return charset;
}

} // namespace platform
