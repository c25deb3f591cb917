// RunProcessAndWait with the test helper program: the command line it builds, the exit code it
// answers, and the error of a program that cannot start.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/winapi/errors.h"
#include "support/utilities/RunProcess.h"
#include "testing/platform/HelperProgram.h"

namespace {

// Starts the helper program through RunProcessAndWait and checks what the helper saw and what
// number came back. The helper writes its arguments to a report file, which the first test reads
// line by line. The second test covers the returned number: an exit code, the code of a process
// still running, or the error of a failed start. Both tests install the helper before they use it.
constexpr char16_t kReport[] = u"C:\\Program Files\\Krn Tools\\report.txt";

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(RunProcess, CommandLineIsTheFileNameAndTheArguments) {
    ASSERT_TRUE(test_helper::Install());
    // The report path contains blanks, so it carries its own quotes; without them the helper would
    // see it as several arguments.
    const std::u16string strArguments = std::u16string(u"report \"") + kReport + u"\"";
    EXPECT_EQ(RunProcessAndWait(test_helper::kProgram, test_helper::kFolder, strArguments, 0, 30), 0);
    const std::vector<std::string> lines = test_helper::ReportLines(kReport);
    EXPECT_TRUE(HasLine(lines, "arg=helper.exe")) << "the file name, not the full path";
    EXPECT_TRUE(HasLine(lines, "arg=report"));
    EXPECT_TRUE(HasLine(lines, "arg=C:\\Program Files\\Krn Tools\\report.txt")) << "quoted as one argument";
}

TEST(RunProcess, ExitCodesAndStartErrors) {
    ASSERT_TRUE(test_helper::Install());
    // The argument text starts with a blank here, unlike in the other calls, and the helper must
    // still understand it. With -1 as the last argument the call stays until the helper has ended,
    // since its exit code 7 comes back.
    EXPECT_EQ(RunProcessAndWait(test_helper::kProgram, test_helper::kFolder, u" exit 7", 0, -1), 7);
    // 259 is STILL_ACTIVE, the exit code Windows reports for a process that has not ended.
    EXPECT_EQ(RunProcessAndWait(test_helper::kProgram, test_helper::kFolder, u"sleep 500", 0, 0), 259)
        << "not waited for: still running";
    // A start error comes back through the same int as an exit code; ERROR_FILE_NOT_FOUND is 2.
    EXPECT_EQ(
        RunProcessAndWait(u"C:\\Program Files\\Krn Tools\\missing.exe", test_helper::kFolder, u"", 0, 5),
        static_cast<int>(ERROR_FILE_NOT_FOUND));
}

} // namespace
