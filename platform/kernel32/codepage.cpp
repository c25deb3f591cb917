// MultiByteToWideChar and WideCharToMultiByte over the ANSI set and UTF-8, with the Windows buffer protocol,
// and GetACP.
#include "platform/kernel32/codepage.h"

#include <climits>
#include <cstring>

#include "platform/core/entry_guard.h"
#include "platform/core/fail.h"
#include "platform/text/charset.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"

namespace {

// Only the ANSI set (by any of its names) and UTF-8 are installed; any other code page is unknown,
// as an uninstalled one is on Windows.
const platform::Charset* CharsetOf(UINT codePage) {
    if (codePage == CP_UTF8) {
        return &platform::Utf8Charset();
    }
    if (codePage == CP_ACP || codePage == CP_THREAD_ACP || codePage == GetACP()) {
        return &platform::AnsiCharset();
    }
    return nullptr;
}

bool ValidBuffers(const void* source, int sourceLength, const void* destination, int destinationSize) {
    return source != nullptr && sourceLength != 0 && sourceLength >= -1 && destinationSize >= 0 &&
           (destination != nullptr || destinationSize == 0);
}

// Hands the converted units to the caller with the Windows buffer protocol: size 0 asks for the
// count, a buffer too small gets nothing.
template <typename Unit>
int Deliver(const std::basic_string<Unit>& converted, Unit* destination, int destinationSize) {
    if (converted.size() > static_cast<std::size_t>(INT_MAX)) {
        return platform::Fail(ERROR_INSUFFICIENT_BUFFER, 0);
    }
    const int size = static_cast<int>(converted.size());
    if (destinationSize == 0) {
        return size;
    }
    if (size > destinationSize) {
        return platform::Fail(ERROR_INSUFFICIENT_BUFFER, 0);
    }
    std::memcpy(destination, converted.data(), converted.size() * sizeof(Unit));
    return size;
}

} // namespace

// Best-fit mapping is never made, so WC_NO_BEST_FIT_CHARS changes nothing; other flags are
// accepted and ignored.
int WideCharToMultiByte(UINT codePage, DWORD /*flags*/, LPCWSTR source, int sourceLength, LPSTR destination,
                        int destinationSize, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    const platform::Charset* charset = CharsetOf(codePage);
    if (charset == nullptr || !ValidBuffers(source, sourceLength, destination, destinationSize)) {
        return platform::Fail(ERROR_INVALID_PARAMETER, 0);
    }
    if (codePage == CP_UTF8 && (defaultChar != nullptr || usedDefaultChar != nullptr)) {
        return platform::Fail(ERROR_INVALID_PARAMETER, 0);
    }
    const std::size_t length =
        sourceLength == -1 ? platform::WideLength(source) + 1 : static_cast<std::size_t>(sourceLength);
    return platform::GuardLastError(0, [&] {
        const platform::Charset::Encoded encoded =
            charset->Encode(std::u16string_view(source, length), defaultChar != nullptr ? *defaultChar : '?');
        if (usedDefaultChar != nullptr) {
            *usedDefaultChar = encoded.usedDefault ? TRUE : FALSE;
        }
        return Deliver(encoded.bytes, destination, destinationSize);
    });
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR destination,
                        int destinationSize) {
    const platform::Charset* charset = CharsetOf(codePage);
    if (charset == nullptr || !ValidBuffers(source, sourceLength, destination, destinationSize)) {
        return platform::Fail(ERROR_INVALID_PARAMETER, 0);
    }
    const std::size_t length =
        sourceLength == -1 ? std::strlen(source) + 1 : static_cast<std::size_t>(sourceLength);
    return platform::GuardLastError(0, [&] {
        const platform::Charset::Decoded decoded = charset->Decode(std::string_view(source, length));
        if (decoded.invalid && (flags & MB_ERR_INVALID_CHARS) != 0) {
            return platform::Fail(ERROR_NO_UNICODE_TRANSLATION, 0);
        }
        return Deliver(decoded.text, destination, destinationSize);
    });
}

UINT GetACP() {
    return platform::AnsiCharset().CodePage();
}

namespace platform {

std::string WideToCodePage(std::u16string_view text) {
    return AnsiCharset().Encode(text).bytes;
}

std::u16string CodePageToWide(std::string_view text) {
    return AnsiCharset().Decode(text).text;
}

} // namespace platform
