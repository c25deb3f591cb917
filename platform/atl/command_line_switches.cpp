// Splitting a command line into its switches, comparing a switch word, and the registration a command line
// asks for.
#include "platform/atl/command_line_switches.h"

#include "platform/text/unicode.h"

namespace platform {

namespace {

// Joins a program's arguments into one line, cuts the switch words out of it and picks the
// registration they ask for. RegistrationRequestOf takes its words from CommandLineSwitches and
// tests them with SwitchWordEquals. Case folding covers A to Z only, so other letters must match
// exactly.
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
        // A dash or slash inside a word stays part of it, but one in plain text starts a switch:
        // "/a-b c-d" gives "a-b" and "d". A lone "-" gives an empty word.
        words.emplace_back(start, end);
        if (*end == 0) {
            // The loop's ++p would otherwise step past the terminator.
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
    // Both must end together, so "RegServer" does not match "RegServerPerUser".
    return i == word.size() && expected[i] == 0;
}

RegistrationRequest RegistrationRequestOf(const WCHAR* commandLine) {
    const std::vector<std::u16string> words = CommandLineSwitches(commandLine);
    for (const std::u16string& word : words) {
        if (SwitchWordEquals(word, u"UnregServer") || SwitchWordEquals(word, u"UnregServerPerUser")) {
            return {RegistrationSwitch::Unregister, SwitchWordEquals(word, u"UnregServerPerUser")};
        }
        if (SwitchWordEquals(word, u"RegServer") || SwitchWordEquals(word, u"RegServerPerUser")) {
            return {RegistrationSwitch::Register, SwitchWordEquals(word, u"RegServerPerUser")};
        }
    }
    // A second pass lets the other switches win wherever they stand: "-Service -RegServer" gives
    // Register.
    for (const std::u16string& word : words) {
        if (SwitchWordEquals(word, u"Service")) {
            return {RegistrationSwitch::Service, false};
        }
    }
    return {};
}

std::u16string CommandLineOf(int argc, const char* const* argv) {
    std::u16string line;
    for (int i = 1; i < argc; ++i) {
        if (!line.empty()) {
            line += u' ';
        }
        line += Utf8ToUtf16(argv[i]);
    }
    return line;
}

} // namespace platform
