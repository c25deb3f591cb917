// Splitting a command line into the program name and its arguments by the C runtime's rules.
#include "platform/kernel32/process/command_line.h"

#include "platform/text/text_helpers.h"

namespace platform {
namespace {

// Walks the line once with a shared index: the program name is read first, then each argument, and
// both readers stop at the unquoted blank or the end that closes their token. The name has its own
// reader because a backslash is plain text there, so "C:\a\" closes at its last quote. Doubled
// quotes in a name toggle twice and add nothing.
std::u16string ReadProgramName(std::u16string_view line, std::size_t& i) {
    std::u16string name;
    bool quoted = false;
    for (; i < line.size(); ++i) {
        const char16_t c = line[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && IsBlank(c)) {
            break;
        } else {
            name += c;
        }
    }
    return name;
}

std::u16string ReadArgument(std::u16string_view line, std::size_t& i) {
    std::u16string argument;
    bool quoted = false;
    while (i < line.size()) {
        const char16_t c = line[i];
        if (!quoted && IsBlank(c)) {
            break;
        }
        if (c == u'\\') {
            std::size_t count = 0;
            while (i < line.size() && line[i] == u'\\') {
                ++count;
                ++i;
            }
            // Three backslashes and a quote add one backslash and a literal quote; two add one
            // backslash and leave the quote for the next round, which toggles grouping.
            if (i < line.size() && line[i] == u'"') {
                argument.append(count / 2, u'\\');
                if (count % 2 == 1) {
                    argument += u'"';
                    ++i;
                }
            } else {
                argument.append(count, u'\\');
            }
            continue;
        }
        if (c == u'"') {
            // The group stays open: "a""b c" is the single argument a"b c.
            if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                argument += u'"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        argument += c;
        ++i;
    }
    return argument;
}

} // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine) {
    std::vector<std::u16string> arguments;
    if (commandLine.empty()) {
        return arguments;
    }
    std::size_t i = 0;
    arguments.push_back(ReadProgramName(commandLine, i));
    for (;;) {
        while (i < commandLine.size() && IsBlank(commandLine[i])) {
            ++i;
        }
        if (i >= commandLine.size()) {
            break;
        }
        // A non-blank character is left here, so the index advances each round; a lone "" gives an
        // empty argument.
        arguments.push_back(ReadArgument(commandLine, i));
    }
    return arguments;
}

} // namespace platform
