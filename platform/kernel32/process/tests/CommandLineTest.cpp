// How a command line becomes a new program's arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel32/process/command_line.h"
#include "platform/text/unicode.h"

namespace {

struct SplitCase {
    const char16_t* line;
    std::vector<std::u16string> arguments;
};

TEST(SplitCommandLineTest, FollowsTheWindowsRuntimeRules) {
    const SplitCase cases[] = {
        {u"", {}},
        {u"prog a b", {u"prog", u"a", u"b"}},
        {u"prog \t a   b  ", {u"prog", u"a", u"b"}},
        {u"\"C:\\Program Files\\x.exe\" -UnregServer", {u"C:\\Program Files\\x.exe", u"-UnregServer"}},
        // The program name knows no escapes: its quotes only group, a backslash stands.
        {u"\"C:\\a b\\\"x y", {u"C:\\a b\\x", u"y"}},
        {u"C:\\a\\prog.exe", {u"C:\\a\\prog.exe"}},
        {u"prog \"a b\" c", {u"prog", u"a b", u"c"}},
        {u"prog a\"b c\"d", {u"prog", u"ab cd"}},
        {u"prog \"\" x", {u"prog", u"", u"x"}},
        {u"prog a\\b\\c", {u"prog", u"a\\b\\c"}},
        {u"prog a\\\\\\\"b", {u"prog", u"a\\\"b"}},         // 2n+1 backslashes: n and a literal quote
        {u"prog a\\\\\\\\\"b c\"", {u"prog", u"a\\\\b c"}}, // 2n backslashes: n and a grouping quote
        {u"prog \"a\\\\\"", {u"prog", u"a\\"}},
        {u"prog \"a\"\"b\"", {u"prog", u"a\"b"}}, // "" inside a group is one quote
        {u"prog \"open", {u"prog", u"open"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(platform::SplitCommandLine(c.line), c.arguments) << platform::Utf16ToUtf8(c.line);
    }
}

} // namespace
