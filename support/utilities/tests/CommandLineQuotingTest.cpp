// A quoted argument comes back whole, and unchanged, through the runtime's splitting rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel32/process/command_line.h"
#include "support/utilities/CommandLineQuoting.h"

namespace {

// Quotes each sample argument, sets it between a program name and a closing 1, splits the line
// again and expects the same three parts. The samples are the shapes where quoting matters: empty
// text, blanks and tabs, quotes inside, and backslashes before a quote or at the end.
TEST(CommandLineQuotingTest, EachArgumentSplitsBackAsItWas) {
    const std::u16string cases[] = {
        u"",
        u"C:\\Program Files (x86)\\Common Files\\Morvaleen\\fwloader.exe",
        u"\\\\?\\usb#vid_f2c4&pid_01b3#5&2a8d&0&1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}",
        u"ends in a backslash\\",
        u"two at the end\\\\",
        u"a \"quoted\" word",
        u"backslash before quote\\\"x",
        u"tab\there",
    };
    int index = 0;
    for (const std::u16string& argument : cases) {
        SCOPED_TRACE(index++);
        const std::u16string line = u"prog.exe " + QuoteCommandLineArgument(argument) + u" 1";
        const std::vector<std::u16string> split = platform::SplitCommandLine(line);
        // This must hold before split[1] and split[2] are read. An empty argument that got lost
        // would leave two parts, and a quote left open would swallow the closing 1.
        ASSERT_EQ(split.size(), 3u);
        EXPECT_EQ(split[1], argument);
        EXPECT_EQ(split[2], u"1");
    }
}

} // namespace
