// The recording stand-in: each start leaves one record of its arguments, account and folder, and
// the program exits as its control file says.
#include <gtest/gtest.h>

#include <string>

#include "platform/advapi32/user_names.h"
#include "platform/core/handle_table.h"
#include "platform/kernel32/process/processes.h"
#include "platform/kernel32/sync/waits.h"
#include "platform/text/unicode.h"
#include "testing/stack/StandinRecorder.h"

namespace {

using standin_recorder::kFirmwareUpdater;
using standin_recorder::kScanMinder;

// The spaces in the path make the quotes around the program name necessary in every command line
// below.
constexpr char16_t kFolder[] = u"C:\\Program Files\\Common Files\\Recorder Test";

struct Started {
    HANDLE process = nullptr;
    DWORD id = 0;
};

// The command line is taken by value because CreateProcessW may write into its buffer. A null
// folder lets the child inherit this process's working folder. On success the caller owns the
// process handle, which ExitCode closes; on failure the handle is null.
Started Launch(std::u16string commandLine, const char16_t* folder = nullptr) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder, &startup,
                        &info)) {
        return {};
    }
    CloseHandle(info.hThread);
    return {info.hProcess, info.dwProcessId};
}

// The exit code, or -1 when the process did not end within the (real) time-out.
long ExitCode(Started started, DWORD timeoutMs = 20000) {
    long code = -1;
    DWORD exitCode = 0;
    if (WaitForSingleObject(started.process, timeoutMs) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(started.process, &exitCode)) {
        code = static_cast<long>(exitCode);
    }
    // Closed after a time-out as well, so a Started can be passed here only once.
    CloseHandle(started.process);
    return code;
}

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both programs are reset before each test, since the tests compare the number of starts
        // with exact counts.
        for (const char* program : {kFirmwareUpdater, kScanMinder}) {
            ASSERT_TRUE(standin_recorder::Install(program, kFolder));
            standin_recorder::Reset(program);
        }
    }
    static std::u16string Program(const char* name) {
        return std::u16string(kFolder) + u"\\" + platform::Utf8ToUtf16(name);
    }
};

TEST_F(RecorderTest, RecordsArgumentsAccountAndFolderOfEachStart) {
    // The arguments mix backslashes, "&", "#", a space inside quotes and a percent sign. The
    // recorder writes "100%" as "100%25", so the comparison below also covers undoing the escape.
    const std::u16string line = u"\"" + Program(kFirmwareUpdater) +
                                u"\" -d \"\\\\?\\usb#vid_f2c4&pid_01b3#5&2a8d&0&1#{x}\" \"two words\" 100%";
    const Started started = Launch(line, kFolder);
    ASSERT_NE(started.process, nullptr);
    EXPECT_EQ(ExitCode(started), 0);
    // The first process has already been waited for, so its record is certain to come before this
    // one.
    ASSERT_EQ(ExitCode(Launch(u"\"" + Program(kFirmwareUpdater) + u"\" again")), 0);

    const auto starts = standin_recorder::Starts(kFirmwareUpdater);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].pid, static_cast<long>(started.id));
    EXPECT_EQ(starts[0].user, platform::Utf16ToUtf8(platform::EffectiveUserName()));
    EXPECT_EQ(starts[0].uid, static_cast<long>(::geteuid()));
    // Compared without regard to case, as Windows paths are.
    EXPECT_TRUE(platform::EqualsNoCase(platform::Utf8ToUtf16(starts[0].folder), kFolder)) << starts[0].folder;
    const std::vector<std::string> expected = {platform::Utf16ToUtf8(Program(kFirmwareUpdater)), "-d",
                                               "\\\\?\\usb#vid_f2c4&pid_01b3#5&2a8d&0&1#{x}", "two words",
                                               "100%"};
    EXPECT_EQ(starts[0].args, expected);
    EXPECT_EQ(starts[1].args.back(), "again");
    // Each name keeps a file of its own.
    EXPECT_TRUE(standin_recorder::Starts(kScanMinder).empty());
}

TEST_F(RecorderTest, ExitsAsTheControlFileSays) {
    standin_recorder::TellExit(kScanMinder, 7);
    EXPECT_EQ(ExitCode(Launch(u"\"" + Program(kScanMinder) + u"\"")), 7);

    // Staying, it runs on until told to exit, then ends with the code it was told.
    standin_recorder::TellStay(kScanMinder);
    const Started staying = Launch(u"\"" + Program(kScanMinder) + u"\"");
    ASSERT_NE(staying.process, nullptr);
    // Two starts are expected: the run that ended with 7 and this one. The record is appended
    // before the control file is read, so its arrival shows that the program started, not yet that
    // it stays.
    ASSERT_EQ(standin_recorder::WaitForStarts(kScanMinder, 2).size(), 2u);
    // The wait has to time out. 200 ms spans several of the recorder's 50 ms polls, so a program
    // that wrongly left early would show here.
    EXPECT_EQ(WaitForSingleObject(staying.process, 200), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(standin_recorder::Running(static_cast<long>(staying.id)));
    standin_recorder::TellExit(kScanMinder, 3);
    EXPECT_EQ(ExitCode(staying), 3);

    // A control file it cannot read is no silent success.
    standin_recorder::WriteControl(kScanMinder, "linger");
    // "linger" has no number after it, so reading a word and a value fails and the recorder ends
    // with its code for a bad control file, 99.
    EXPECT_EQ(ExitCode(Launch(u"\"" + Program(kScanMinder) + u"\"")), 99);
}

TEST_F(RecorderTest, AValueCannotForgeARecord) {
    // Written raw, this argument would close its own record and open a second one with pid 1.
    // Escaped, it stays on one line as "a%0Aend%0Astart%0Apid=1", so one start is counted and the
    // argument reads back with its line breaks.
    std::u16string line = u"\"" + Program(kFirmwareUpdater) + u"\" \"a\nend\nstart\npid=1\"";
    ASSERT_EQ(ExitCode(Launch(line)), 0);
    const auto starts = standin_recorder::Starts(kFirmwareUpdater);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args.back(), "a\nend\nstart\npid=1");
}

} // namespace
