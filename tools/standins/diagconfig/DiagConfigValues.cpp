// Reading the configuration file's values and lists, and the faults it asks of the calls.
#include <cstdlib>

#include "DiagConfigFile.h"
#include "DiagConfigModule.h"
#include "platform/kernel32/profile.h"
#include "platform/text/unicode.h"

namespace diagconfig {

// Reads through the Windows profile call, with ReadList built on ReadValue and CallFails on
// ReadList, so a change to the fault list takes effect at the next call.
std::u16string ReadValue(const std::u16string& section, const std::u16string& key,
                         const std::u16string& fallback) {
    // Room for 4095 characters and the terminator; a longer value is cut.
    WCHAR buffer[4096] = {};
    const DWORD length =
        GetPrivateProfileStringW(section.c_str(), key.c_str(), fallback.c_str(), buffer, 4096, kConfigFile);
    return std::u16string(buffer, length);
}

std::vector<std::u16string> ReadList(const std::u16string& section, const std::u16string& key,
                                     char16_t separator) {
    const std::u16string text = ReadValue(section, key);
    std::vector<std::u16string> items;
    size_t start = 0;
    // "A; B;;" gives "A" and "B": items are trimmed of spaces and blank ones dropped. The last
    // item ends at the text's size, so start then passes it and the loop stops.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::u16string::npos) {
            end = text.size();
        }
        std::u16string item = text.substr(start, end - start);
        const size_t first = item.find_first_not_of(u' ');
        const size_t last = item.find_last_not_of(u' ');
        if (first != std::u16string::npos) {
            items.push_back(item.substr(first, last - first + 1));
        }
        start = end + 1;
    }
    return items;
}

bool CallFails(const char16_t* key, int position) {
    for (const std::u16string& item : ReadList(kServerSection, key, u',')) {
        // Text that is not a number becomes 0, which matches no 1-based position.
        if (std::atoi(platform::Utf16ToUtf8(item).c_str()) == position) {
            return true;
        }
    }
    return false;
}

} // namespace diagconfig
