// Processes: starting a program with its command line, folder and environment, waiting for it,
// its exit code, ending it, opening other processes, and reaping.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/core/handle_table.h"
#include "platform/kernel32/environment.h"
#include "platform/kernel32/process/processes.h"
#include "platform/kernel32/process/threads.h"
#include "platform/kernel32/sync/waits.h"
#include "platform/text/unicode.h"
#include "testing/platform/HelperProgram.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/platform/TestFiles.h"

namespace {

constexpr DWORD kChildTimeLimitMs = 20000;

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_helper::Install()) << "platform_test_helper is not built";
        m_path = platform::GetWindowsVariable(u"Path");
    }
    void TearDown() override {
        SetEnvironmentVariableW(u"Path", m_path ? m_path->c_str() : nullptr);
        SetEnvironmentVariableW(u"KrnProbe", nullptr);
    }

    // Starts the command line; false with the error in m_error.
    bool Start(std::u16string commandLine, const char16_t* application = nullptr,
               const char16_t* folder = nullptr, DWORD flags = 0) {
        STARTUPINFOW startup{};
        m_info = PROCESS_INFORMATION{};
        if (!CreateProcessW(application, commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr, folder,
                            &startup, &m_info)) {
            m_error = GetLastError();
            return false;
        }
        return true;
    }

    // Waits for the started process, closes its handles and answers its exit code.
    DWORD Finish() {
        EXPECT_EQ(WaitForSingleObject(m_info.hProcess, kChildTimeLimitMs), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(m_info.hProcess, &code));
        CloseHandle(m_info.hProcess);
        CloseHandle(m_info.hThread);
        return code;
    }

    DWORD Run(std::u16string commandLine, const char16_t* application = nullptr,
              const char16_t* folder = nullptr) {
        if (!Start(std::move(commandLine), application, folder)) {
            ADD_FAILURE() << "start failed with " << m_error;
            return 0xFFFFFFFF;
        }
        return Finish();
    }

    static std::u16string Quoted(std::u16string_view text) { return u"\"" + std::u16string(text) + u"\""; }

    PROCESS_INFORMATION m_info{};
    DWORD m_error = 0;

private:
    std::optional<std::u16string> m_path;
};

// True once the process is gone from the host altogether: a zombie still has its /proc entry.
bool IsReapedSoon(DWORD pid) {
    const std::string entry = "/proc/" + std::to_string(pid);
    return platform_tests::WaitUntil([&] {
        struct stat st {};
        return ::stat(entry.c_str(), &st) != 0;
    });
}

TEST_F(ProcessTest, PassesTheSplitCommandLineAndStartsInTheFolder) {
    test_files::MakeFolder(u"C:\\Work Folder");
    const std::u16string commandLine =
        Quoted(test_helper::kProgram) + u" report C:\\report.txt \"two words\" back\\slash a\\\"quote \"\"";
    EXPECT_EQ(Run(commandLine, nullptr, u"C:\\work folder"), 0u);

    const std::vector<std::string> lines = test_helper::ReportLines(u"C:\\report.txt");
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "cwd=" + std::filesystem::canonical(test_files::Host(u"C:\\Work Folder")).string());
    EXPECT_EQ(lines[3], "arg=C:\\Program Files\\Krn Tools\\helper.exe");
    EXPECT_EQ(lines[4], "arg=report");
    EXPECT_EQ(lines[6], "arg=two words");
    EXPECT_EQ(lines[7], "arg=back\\slash");
    EXPECT_EQ(lines[8], "arg=a\"quote");
    EXPECT_EQ(lines[9], "arg=");
}

TEST_F(ProcessTest, ChildInheritsTheWindowsEnvironment) {
    ASSERT_TRUE(SetEnvironmentVariableW(u"Path", u"C:\\Tools;C:\\Windows\\System32"));
    ASSERT_TRUE(SetEnvironmentVariableW(u"KrnProbe", u"caf\u00e9 42"));
    EXPECT_EQ(Run(Quoted(test_helper::kProgram) + u" report C:\\env.txt"), 0u);

    const std::vector<std::string> lines = test_helper::ReportLines(u"C:\\env.txt");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Path=C:\\Tools;C:\\Windows\\System32");
    EXPECT_EQ(lines[2], "KrnProbe=caf\xc3\xa9 42");

    // A variable deleted here stays deleted in the child.
    ASSERT_TRUE(SetEnvironmentVariableW(u"KrnProbe", nullptr));
    EXPECT_EQ(Run(Quoted(test_helper::kProgram) + u" report C:\\env.txt"), 0u);
    EXPECT_EQ(test_helper::ReportLines(u"C:\\env.txt").at(2), "KrnProbe=<unset>");
}

TEST_F(ProcessTest, FindsTheProgramAsWindowsDoes) {
    // An unquoted path with blanks, as a command line made of a full path and a switch has it:
    // the program is found, and gets the pieces of the path as its first arguments.
    EXPECT_EQ(Run(std::u16string(test_helper::kProgram) + u" report C:\\split.txt"), 0u);
    const std::vector<std::string> lines = test_helper::ReportLines(u"C:\\split.txt");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
              (std::vector<std::string>{"arg=C:\\Program", "arg=Files\\Krn", "arg=Tools\\helper.exe",
                                        "arg=report", "arg=C:\\split.txt"}));
    // The application name is taken as it stands; the command line goes unchanged to the program.
    EXPECT_EQ(Run(u"anything exit 9", test_helper::kProgram), 9u);
    // An application name is never searched for.
    EXPECT_FALSE(Start(u"x exit 1", u"helper.exe"));
    EXPECT_EQ(m_error, ERROR_FILE_NOT_FOUND);

    // A bare name gets ".exe" and is searched along "Path".
    EXPECT_FALSE(Start(u"helper exit 3"));
    EXPECT_EQ(m_error, ERROR_FILE_NOT_FOUND);
    const std::u16string path = u"C:\\Nowhere;\"" + std::u16string(test_helper::kFolder) + u"\"";
    ASSERT_TRUE(SetEnvironmentVariableW(u"Path", path.c_str()));
    EXPECT_EQ(Run(u"helper exit 3"), 3u);
    EXPECT_EQ(Run(u"HELPER.EXE exit 4"), 4u);
}

TEST_F(ProcessTest, RefusedStartsGiveTheWindowsErrors) {
    test_files::Write(u"C:\\Tools\\notes.exe", "#!/bin/sh\nexit 0\n");
    struct StartCase {
        const char16_t* application;
        std::u16string commandLine;
        const char16_t* folder;
        DWORD flags;
        DWORD error;
    };
    const StartCase cases[] = {
        {nullptr, u"C:\\Tools\\missing.exe", nullptr, 0, ERROR_FILE_NOT_FOUND},
        {nullptr, u"C:\\NoFolder\\missing.exe", nullptr, 0, ERROR_PATH_NOT_FOUND},
        {nullptr, u"C:\\Tools\\notes.exe", nullptr, 0, ERROR_BAD_EXE_FORMAT},
        {u"C:\\Tools", u"tools", nullptr, 0, ERROR_ACCESS_DENIED},
        {nullptr, Quoted(test_helper::kProgram), u"C:\\NoFolder", 0, ERROR_DIRECTORY},
        {nullptr, Quoted(test_helper::kProgram), u"", 0, ERROR_DIRECTORY},
        {nullptr, Quoted(test_helper::kProgram), nullptr, 0x00000004, ERROR_INVALID_PARAMETER}, // suspended
        {nullptr, u"", nullptr, 0, ERROR_INVALID_PARAMETER},
    };
    for (const StartCase& c : cases) {
        EXPECT_FALSE(Start(c.commandLine, c.application, c.folder, c.flags));
        EXPECT_EQ(m_error, c.error) << platform::Utf16ToUtf8(c.commandLine);
    }
    EXPECT_TRUE(Start(Quoted(test_helper::kProgram) + u" exit 0", nullptr, nullptr, CREATE_NO_WINDOW));
    EXPECT_EQ(Finish(), 0u);
}

TEST_F(ProcessTest, StillActiveUntilTerminatedWithItsExitCode) {
    ASSERT_TRUE(Start(Quoted(test_helper::kProgram) + u" sleep 30000"));
    EXPECT_NE(m_info.dwProcessId, GetCurrentProcessId());
    EXPECT_EQ(m_info.dwThreadId, m_info.dwProcessId);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(m_info.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(m_info.hProcess, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(m_info.hThread, 0), WAIT_TIMEOUT);

    EXPECT_TRUE(TerminateProcess(m_info.hProcess, 42));
    // The thread handle, too, is signalled when the process ends.
    EXPECT_EQ(WaitForSingleObject(m_info.hThread, kChildTimeLimitMs), WAIT_OBJECT_0);
    EXPECT_FALSE(TerminateProcess(m_info.hProcess, 43));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    const DWORD pid = m_info.dwProcessId;
    EXPECT_EQ(Finish(), 42u);
    EXPECT_TRUE(IsReapedSoon(pid));
}

TEST_F(ProcessTest, LeavesNoZombieBehind) {
    // Handles closed while the child still runs: the reaper collects it when it ends.
    ASSERT_TRUE(Start(Quoted(test_helper::kProgram) + u" sleep 200"));
    const DWORD unwatched = m_info.dwProcessId;
    CloseHandle(m_info.hProcess);
    CloseHandle(m_info.hThread);
    EXPECT_TRUE(IsReapedSoon(unwatched));

    // A wait that sees the end reaps at once, while the handle is still open.
    ASSERT_TRUE(Start(Quoted(test_helper::kProgram) + u" exit 5"));
    EXPECT_EQ(WaitForSingleObject(m_info.hProcess, kChildTimeLimitMs), WAIT_OBJECT_0);
    EXPECT_TRUE(IsReapedSoon(m_info.dwProcessId));
    EXPECT_EQ(Finish(), 5u);
}

TEST_F(ProcessTest, OpenedHandlesGrantWhatWasAsked) {
    ASSERT_TRUE(Start(Quoted(test_helper::kProgram) + u" sleep 30000"));
    HANDLE waitOnly = OpenProcess(SYNCHRONIZE, FALSE, m_info.dwProcessId);
    HANDLE query = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, m_info.dwProcessId);
    HANDLE terminate = OpenProcess(PROCESS_TERMINATE, FALSE, m_info.dwProcessId);
    ASSERT_NE(waitOnly, nullptr);
    ASSERT_NE(query, nullptr);
    ASSERT_NE(terminate, nullptr);

    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeProcess(waitOnly, &code));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(TerminateProcess(query, 1));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(WaitForSingleObject(query, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForSingleObject(waitOnly, 0), WAIT_TIMEOUT);

    WCHAR image[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    EXPECT_TRUE(QueryFullProcessImageNameW(query, 0, image, &size));
    EXPECT_EQ(std::u16string(image), test_helper::kProgram);
    EXPECT_EQ(size, std::u16string(test_helper::kProgram).size());
    size = static_cast<DWORD>(std::u16string(test_helper::kProgram).size());
    EXPECT_FALSE(QueryFullProcessImageNameW(query, 0, image, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    EXPECT_TRUE(TerminateProcess(terminate, 77));
    EXPECT_EQ(WaitForSingleObject(waitOnly, kChildTimeLimitMs), WAIT_OBJECT_0);
    // Every handle of this process to its child sees the one exit code.
    EXPECT_TRUE(GetExitCodeProcess(query, &code));
    EXPECT_EQ(code, 77u);
    EXPECT_EQ(Finish(), 77u);
    for (HANDLE handle : {waitOnly, query, terminate}) {
        CloseHandle(handle);
    }
}

TEST_F(ProcessTest, OpensAProcessOfAnotherParent) {
    const pid_t child = ::fork();
    if (child == 0) {
        // Lives until the test terminates it; at most 30 s, so a failed test leaves nothing behind
        // for long. Nothing waits on this pause.
        ::sleep(30);
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                 static_cast<DWORD>(child));
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(TerminateProcess(process, 0xFFFFFFFF));
    EXPECT_EQ(WaitForSingleObject(process, kChildTimeLimitMs), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 0xFFFFFFFFu);
    CloseHandle(process);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child); // still its parent's to reap
    EXPECT_TRUE(WIFSIGNALED(status));
}

TEST_F(ProcessTest, OpenProcessRefusesIdsOfNoProcess) {
    for (DWORD pid : {0u, 0x7FFFFFF0u, 0xFFFFFFF0u}) {
        EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, pid), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << pid;
    }
    // A handle to this process itself names this process's image.
    HANDLE self = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    WCHAR image[4096] = {};
    DWORD size = 4096;
    EXPECT_TRUE(QueryFullProcessImageNameW(self, 0, image, &size));
    EXPECT_EQ(std::u16string(image).substr(0, 3), u"Z:\\");
    CloseHandle(self);
}

// The helper, run as an unprivileged user, tries to open this process. It is started as root and
// drops to that user itself, so that it loads from a build tree other users cannot read.
DWORD OpenFromAnotherUser(pid_t target) {
    const std::string program = test_helper::BuiltHelper().string();
    const std::string pid = std::to_string(target);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(program.c_str(), program.c_str(), "user", "65534", "open", pid.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(201);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status)) : 0xFFFFFFFF;
}

TEST_F(ProcessTest, OpenProcessRefusesAnotherUsersProcess) {
    if (::geteuid() == 0) {
        EXPECT_EQ(OpenFromAnotherUser(::getpid()), ERROR_ACCESS_DENIED);
        return;
    }
    struct stat st {};
    if (::stat("/proc/1", &st) != 0 || st.st_uid == ::geteuid()) {
        GTEST_SKIP() << "needs a process of another user";
    }
    EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 1), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

} // namespace
