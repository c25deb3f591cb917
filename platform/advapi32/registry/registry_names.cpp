// Folding key and value names for lookups and order, and splitting key paths.
#include "platform/advapi32/registry/registry_names.h"

#include "platform/text/text_helpers.h"

namespace platform {

// Brings names and paths into the forms that lookup and ordering need. FoldName and NameLess put
// each char16_t through the same UpperCase, so a bytewise comparison of two folded names, high
// byte first, agrees with NameLess: the first differing unit decides, and otherwise the shorter
// name comes first. SplitKeyPath and ValueName turn a caller's possibly null string into owned
// strings.
std::vector<std::uint8_t> FoldName(std::u16string_view name) {
    std::vector<std::uint8_t> folded;
    folded.reserve(name.size() * 2);
    for (char16_t c : name) {
        const char16_t upper = UpperCase(c);
        folded.push_back(static_cast<std::uint8_t>(upper >> 8));
        folded.push_back(static_cast<std::uint8_t>(upper & 0xFF));
    }
    return folded;
}

bool NameLess(std::u16string_view a, std::u16string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = UpperCase(a[i]);
        const char16_t y = UpperCase(b[i]);
        if (x != y) {
            return x < y;
        }
    }
    return a.size() < b.size();
}

bool SplitKeyPath(const WCHAR* path, std::vector<std::u16string>& components) {
    components.clear();
    std::u16string_view rest(path != nullptr ? path : u"", WideLength(path));
    if (rest.empty()) {
        return true;
    }
    // Just one backslash is dropped: "A\" gives A, but "A\\" still ends in one, so its last part
    // is empty and the call fails. A lone "\" becomes an empty part and fails too.
    if (rest.back() == u'\\') {
        rest.remove_suffix(1);
    }
    while (true) {
        const std::size_t end = rest.find(u'\\');
        const std::u16string_view part = rest.substr(0, end);
        if (part.empty()) {
            return false;
        }
        components.emplace_back(part);
        if (end == std::u16string_view::npos) {
            return true;
        }
        rest.remove_prefix(end + 1);
    }
}

std::u16string ValueName(const WCHAR* name) {
    return name != nullptr ? std::u16string(name, WideLength(name)) : std::u16string();
}

} // namespace platform
