#include "platform/atl/command_line_switches.h"

namespace platform {

namespace {

char16_t Lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EndsWord(char16_t c) {
    return c == 0 || c == u' ' || c == u'\t';
}

} // namespace

std::vector<std::u16string> CommandLineSwitches(const WCHAR* commandLine) {
    std::vector<std::u16string> words;
    if (commandLine == nullptr) {
        return words;
    }
    for (const WCHAR* p = commandLine; *p != 0; ++p) {
        if (*p != u'-' && *p != u'/') {
            continue;
        }
        const WCHAR* start = p + 1;
        const WCHAR* end = start;
        while (!EndsWord(*end)) {
            ++end;
        }
        words.emplace_back(start, end);
        if (*end == 0) {
            break;
        }
        p = end;
    }
    return words;
}

bool SwitchWordEquals(const std::u16string& word, const WCHAR* expected) {
    std::size_t i = 0;
    for (; i < word.size() && expected[i] != 0; ++i) {
        if (Lower(word[i]) != Lower(expected[i])) {
            return false;
        }
    }
    return i == word.size() && expected[i] == 0;
}

} // namespace platform
