// An 8-bit character set known to iconv, converted to and from UTF-16 with the substitutions that
// the Windows conversion functions make.
#pragma once

#include <bitset>
#include <optional>
#include <string>
#include <string_view>

#include "platform/winapi/types.h"

namespace platform {

class Charset {
public:
    // Null when iconv does not know the name.
    static std::optional<Charset> Open(const std::string& name);

    const std::string& Name() const { return name_; }
    // The Windows code-page number read off the name ("CP932", "WINDOWS-1252", "IBM437",
    // "ISO-8859-2", "UTF-8"); 0 when the name carries none.
    UINT CodePage() const { return codePage_; }

    struct Encoded {
        std::string bytes;
        bool usedDefault = false;
    };
    // A character the set cannot hold becomes `defaultChar`; in UTF-8, where only a lone surrogate
    // cannot be encoded, it becomes U+FFFD.
    Encoded Encode(std::u16string_view text, char defaultChar = '?') const;

    struct Decoded {
        std::u16string text;
        bool invalid = false;
    };
    // A byte sequence the set does not define becomes U+FFFD, and `invalid` tells that one was met.
    // A byte from 0x80 to 0x9F that a legacy set leaves undefined stands for the control character
    // of the same value, both ways, as it does in the Windows tables (0x81 in Windows-1252).
    Decoded Decode(std::string_view bytes) const;

private:
    Charset(std::string name, bool utf8);

    std::string name_;
    UINT codePage_ = 0;
    bool utf8_ = false;
    std::bitset<32> c1Holes_;
};

// The set that stands for the ANSI code page: the iconv set `name` (the value of KRN_CODEPAGE)
// when iconv knows it, else Windows-1252 (ISO-8859-1, built into the C library, when even that is
// missing).
Charset ChooseAnsiCharset(const char* name);

// The process's ANSI set, chosen once from KRN_CODEPAGE.
const Charset& AnsiCharset();

const Charset& Utf8Charset();

} // namespace platform
