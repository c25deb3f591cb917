// The shared utilities: the maker's folders and folder creation, Path extended once per process tree, message
// waits and turns, the housekeeping log, the system facts and the text routines.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/prefix.h"
#include "platform/win32.h"
#include "support/log/CoInstallerLog.h"
#include "support/utilities/Folders.h"
#include "support/utilities/MessageWait.h"
#include "support/utilities/ProcessSetup.h"
#include "support/utilities/SystemInfo.h"
#include "support/utilities/TextRoutines.h"
#include "testing/platform/OpenDescriptors.h"
#include "testing/support/AllocationFailure.h"

namespace {

// Exercises the shared utilities and checks them by their effects: environment variables, folders,
// dispatched messages, log bytes and open descriptors. Much of this state belongs to the whole
// process or its drive, such as Path, the marker variables, the clock speed and g_dispatched, so a
// new test should set what it relies on. Tests that compare with GetCommonFilesPath call
// InitCommonFilesPath first. The out-of-memory tests repeat one call with one more allocation
// granted each round, until a round passes with none refused.
std::u16string PathVariable() {
    // The zeroed buffer makes a missing Path read as empty text.
    WCHAR buffer[4096] = {0};
    GetEnvironmentVariableW(u"Path", buffer, 4096);
    return buffer;
}

bool EndsWith(const std::u16string& text, const std::u16string& tail) {
    // The size is compared first because the subtraction is unsigned and would wrap for a tail
    // longer than the text.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Folders, MakerFoldersEndInTheMakersName) {
    ASSERT_TRUE(InitCommonFilesPath());
    EXPECT_TRUE(EndsWith(GetCommonFilesPath(), u"\\Morvaleen\\"));

    std::u16string common;
    ASSERT_TRUE(GetCommonFilesFolder(common));
    EXPECT_EQ(common, u"C:\\Program Files\\Common Files\\Morvaleen\\");

    std::u16string model;
    ASSERT_TRUE(GetProgramFilesX86Folder(u"QL8872", model));
    std::u16string plain;
    ASSERT_TRUE(GetProgramFilesFolder(u"QL8872", plain));
    EXPECT_EQ(model, u"C:\\Program Files\\Morvaleen\\QL8872\\");
    // Both lookups lead to the same folder here, the one without "(x86)" in its name.
    EXPECT_EQ(model, plain);
}

TEST(Folders, CommonAppDataSubPathLosesOneLeadingAndTrailingBackslash) {
    std::u16string bare;
    std::u16string wrapped;
    // With both flags false the path is only put together and nothing is created, which the
    // attribute check at the end confirms.
    ASSERT_TRUE(GetCommonAppDataFolder(u"Morvaleen", u"Diagnostics\\LOGDATA", bare, false, false));
    ASSERT_TRUE(GetCommonAppDataFolder(u"Morvaleen", u"\\Diagnostics\\LOGDATA\\", wrapped, false, false));
    EXPECT_EQ(bare, u"C:\\ProgramData\\Morvaleen\\Diagnostics\\LOGDATA\\");
    EXPECT_EQ(wrapped, bare);
    EXPECT_EQ(GetLastError(), 0u);
    // The next test creates this very folder, so on a shared drive this test has to run before it.
    EXPECT_EQ(GetFileAttributesW(bare.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Folders, CreateFolderPathCreatesEveryLevelAndIgnoresTheFileName) {
    std::u16string folder;
    ASSERT_TRUE(GetCommonAppDataFolder(u"Morvaleen", u"Diagnostics\\LOGDATA", folder, true, true));
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

    // What follows the last backslash counts as a file name: Deep and Er are created, file.txt is
    // not.
    EXPECT_TRUE(CreateFolderPath(u"C:\\Deep\\Er\\file.txt", false));
    EXPECT_NE(GetFileAttributesW(u"C:\\Deep\\Er"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(u"C:\\Deep\\Er\\file.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(CreateFolderPath(u"C:\\Deep\\Er\\", false)); // exists already
}

TEST(ProcessSetup, PathIsExtendedOncePerProcessTree) {
    ASSERT_TRUE(InitCommonFilesPath());
    const std::u16string before = PathVariable();
    // The argument names an environment variable used as a marker. Once it is set, further calls
    // with the same name succeed without touching Path.
    ASSERT_TRUE(AddCommonFilesToPath(u"Morvaleen2010"));
    const std::u16string after = PathVariable();
    EXPECT_EQ(after, std::u16string(GetCommonFilesPath()) + u";" + before);
    // A different entry point with the same marker, so Path must not get the folder a second time.
    ASSERT_TRUE(PrependPathOnce(u"Morvaleen2010"));
    EXPECT_EQ(PathVariable(), after);

    // A child inherits the marker and leaves Path alone.
    const pid_t child = fork();
    if (child == 0) {
        // Assertions made in the child would not reach the parent's test result, so the outcome
        // travels as the exit status. _exit also keeps the child from running the parent's exit
        // handlers and flushing its buffers again.
        const bool ok = AddCommonFilesToPath(u"Morvaleen2010") && PathVariable() == after;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit, hence the order of the two checks.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ProcessSetup, NoPathVariableMeansFailure) {
    // Path stays removed for the rest of the process; a later test that needs it has to set it.
    ASSERT_TRUE(SetEnvironmentVariableW(u"Path", nullptr));
    EXPECT_FALSE(PrependPathOnce(u"MarkerForMissingPath"));
    // A failed call leaves no marker behind, otherwise the next one would take the work as done.
    EXPECT_EQ(GetEnvironmentVariableW(u"MarkerForMissingPath", nullptr, 0), 0u);
}

// Shared by CountingProcedure and RepostingProcedure; set to zero just before a stretch whose
// dispatches are compared with a number.
int g_dispatched = 0;
LRESULT CALLBACK CountingProcedure(HWND, UINT, WPARAM, LPARAM) {
    ++g_dispatched;
    return 0;
}

TEST(MessageWait, ZeroTimeOutDispatchesQueuedInputAndTimesOut) {
    // A manual-reset event that starts unsignalled: once set, it stays set however many waits it
    // satisfies.
    HANDLE hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(hEvent, nullptr);
    EXPECT_EQ(WaitWithMessageLoop(hEvent, 0), WAIT_TIMEOUT);

    HWND hWnd = platform::CreateMessageWindow(&CountingProcedure);
    ASSERT_NE(hWnd, nullptr);
    g_dispatched = 0;
    ASSERT_TRUE(PostMessageW(hWnd, WM_USER, 0, 0));
    ASSERT_TRUE(PostMessageW(hWnd, WM_USER, 0, 0));
    // Even with no time to wait, both queued messages are served before the time-out is reported.
    EXPECT_EQ(WaitWithMessageLoop(hEvent, 0), WAIT_TIMEOUT);
    EXPECT_EQ(g_dispatched, 2);

    SetEvent(hEvent);
    EXPECT_EQ(WaitWithMessageLoop(hEvent, INFINITE), WAIT_OBJECT_0);
    DestroyWindow(hWnd);
    CloseHandle(hEvent);
}

// Puts a new message in the queue for each one it handles, so the queue never runs empty while it
// is being dispatched.
LRESULT CALLBACK RepostingProcedure(HWND hWnd, UINT, WPARAM, LPARAM) {
    ++g_dispatched;
    PostMessageW(hWnd, WM_USER, 0, 0);
    return 0;
}

void PostFromTheHook(void* pWindow) {
    PostMessageW(static_cast<HWND>(pWindow), WM_USER, 0, 0);
}

TEST(MessageWait, ATurnDispatchesWhatIsQueuedWithoutWaitingAndEnds) {
    HWND hWnd = platform::CreateMessageWindow(&CountingProcedure);
    ASSERT_NE(hWnd, nullptr);
    EXPECT_EQ(DispatchQueuedMessages(), 0);
    // What the thread's hook posts is served in the same turn.
    platform::SetMessagePumpHook(&PostFromTheHook, hWnd);
    ASSERT_TRUE(PostMessageW(hWnd, WM_USER, 0, 0));
    // One message from the test and one from the hook.
    EXPECT_EQ(DispatchQueuedMessages(), 2);
    // The hook has to go before the next part, whose exact counts its extra messages would upset.
    platform::SetMessagePumpHook(nullptr, nullptr);

    // A WM_QUIT ends the turn and is left for the loop that owns the thread, behind what came after it.
    g_dispatched = 0;
    ASSERT_TRUE(PostMessageW(hWnd, WM_USER, 0, 0));
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_QUIT, 7, 0));
    ASSERT_TRUE(PostMessageW(hWnd, WM_USER + 1, 0, 0));
    // The queue holds WM_USER, WM_QUIT and WM_USER + 1 in that order. The turn dispatches the
    // first, stops at the quit and leaves the third undispatched.
    EXPECT_EQ(DispatchQueuedMessages(), 1);
    EXPECT_EQ(g_dispatched, 1);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    // The exit code given with the quit message survives being put back.
    EXPECT_EQ(msg.wParam, 7u);
    // The queue is empty now, so the quit message was put back once and not twice.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

    // A handler that posts again each time does not keep the turn going.
    HWND hReposting = platform::CreateMessageWindow(&RepostingProcedure);
    ASSERT_NE(hReposting, nullptr);
    ASSERT_TRUE(PostMessageW(hReposting, WM_USER, 0, 0));
    // One message is enough to start with, as each dispatch posts the next; the turn ends at its
    // limit.
    EXPECT_EQ(DispatchQueuedMessages(), kMaxMessagesPerTurn);
    // The message posted by the last dispatch is still waiting, which shows that the limit ended
    // the turn and not an empty queue.
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(hReposting);
    DestroyWindow(hWnd);
}

// Held at file level because a window procedure receives nothing but its message's parameters.
HANDLE g_hLateEvent = nullptr;
LRESULT CALLBACK SignallingProcedure(HWND, UINT, WPARAM, LPARAM) {
    SetEvent(g_hLateEvent);
    return 0;
}

TEST(MessageWait, AMessageHandlerCanEndTheWait) {
    g_hLateEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND hWnd = platform::CreateMessageWindow(&SignallingProcedure);
    ASSERT_TRUE(PostMessageW(hWnd, WM_USER, 0, 0));
    // The event is set from inside the wait's own dispatching. The wait must therefore serve the
    // message and then look at the event again; otherwise it would run into its 10000 ms limit and
    // return WAIT_TIMEOUT.
    EXPECT_EQ(WaitWithMessageLoop(g_hLateEvent, 10000), WAIT_OBJECT_0);
    DestroyWindow(hWnd);
    CloseHandle(g_hLateEvent);
}

TEST(MessageWait, FiniteWaitTimesOutOnTheClock) {
    // At a thousand times the speed, the 10000 ms wait passes in about 10 ms of real time.
    ASSERT_TRUE(platform::SetClockSpeed(1000.0));
    HANDLE hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitWithMessageLoop(hEvent, 10000), WAIT_TIMEOUT);
    CloseHandle(hEvent);
    // The speed would otherwise carry over into the tests that follow.
    platform::SetClockSpeed(1.0);
}

TEST(TextRoutines, CharacterRoutines) {
    std::u16string text = u"A&B&C";
    EXPECT_EQ(ReplaceChar(text, u'&', u'_'), 2);
    EXPECT_EQ(text, u"A_B_C");
    // The last two letters are lower case but lie outside a to z, so they stay.
    EXPECT_EQ(MakeUpper(u"vid_f2c4&pid_01b3 \u00e9\u00df"), u"VID_F2C4&PID_01B3 \u00e9\u00df");

    std::u16string formatted;
    // 0x1b3 has three hex digits; %04X pads it to four and writes capitals, 01B3.
    FormatString(formatted, u"%s_%04X", u"KRN", 0x1b3);
    EXPECT_EQ(formatted, u"KRN_01B3");
}

TEST(TextRoutines, ConversionsWithTheAnsiCodePage) {
    EXPECT_EQ(WideToAnsi(u"caf\u00e9"), "caf\xe9");
    // The euro sign is 0x80 in Windows-1252, not its Unicode value, so this shows that the code
    // page is really applied.
    EXPECT_EQ(WideToAnsi(u"\u20ac"), "\x80");
    EXPECT_EQ(WideToAnsi(u""), "");

    BSTR empty = AnsiToBSTR("");
    // Empty input and null input must stay distinguishable: a BSTR of length 0 for one, null for
    // the other.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
    EXPECT_EQ(AnsiToBSTR(nullptr), nullptr);

    BSTR text = AnsiToBSTR("caf\xe9");
    ASSERT_NE(text, nullptr);
    // The length stored with the BSTR is used, so surplus characters after the text would show up
    // as a difference.
    EXPECT_EQ(std::u16string(text, SysStringLen(text)), u"caf\u00e9");
    SysFreeString(text);
}

TEST(SystemInfo, SixtyFourBitWindowsAndFileVersions) {
    EXPECT_TRUE(IsWow64Windows());
    EXPECT_EQ(GetFileVersionString(u"C:\\no\\such.dll"), u"X, X, X, X");

    // This file exists but carries no version data, and gets the same fallback as the missing one
    // above.
    std::ofstream(platform::PrefixFolder() + "/drive_c/plain.dll") << "not a module";
    EXPECT_EQ(GetFileVersionString(u"C:\\plain.dll"), u"X, X, X, X");

    const std::u16string versioned = platform::ToWindowsPath(KRN_VERSIONED_MODULE);
    EXPECT_EQ(GetFileVersionString(versioned), u"1, 2, 3, 4");
}

TEST(CoInstallerLog, AppendsWholeSecondEntriesWhenTheFolderExists) {
    // The logger does not create its folder, so C:\Log must not exist yet when this line runs.
    EXPECT_NE(WriteCoInstallerLog(u"no folder %d", 1), 0);

    ASSERT_TRUE(CreateDirectoryW(u"C:\\Log", nullptr));
    EXPECT_EQ(WriteCoInstallerLog(u"Service %s stopped", u"ZH_0003_0"), 0);
    EXPECT_EQ(WriteCoInstallerLog(u"second"), 0);

    // Read as raw bytes, because the line ends themselves are under test.
    std::ifstream file(platform::ToHostPath(u"C:\\Log\\CoInstaller.log"), std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    const std::string text = content.str();
    const auto firstEnd = text.find("\r\n");
    ASSERT_NE(firstEnd, std::string::npos);
    const std::string first = text.substr(0, firstEnd);
    // The time stamp counts whole seconds, so its last part is always 000.
    EXPECT_NE(first.find(":000 Service ZH_0003_0 stopped"), std::string::npos) << first;
    // A line end written as \r\r\n would leave one \r in this part.
    EXPECT_EQ(first.find('\r'), std::string::npos);
    EXPECT_NE(text.find(":000 second\r\n"), std::string::npos);
}

// Memory running out at each allocation in turn: the routines answer as their failure rules say
// and never raise; the log keeps no file open.
TEST(NeverRaise, CoInstallerLogOutOfMemory) {
    // The result is ignored because the folder may be left over from the log test above.
    CreateDirectoryW(u"C:\\Log", nullptr);
    const int descriptors = platform_tests::OpenDescriptorCount();
    bool refused = true;
    // A routine that makes three allocations is refused at 0, 1 and 2 and passes at 3, which ends
    // the loop. The 10000 keeps a routine that never gets through from looping forever.
    for (long allowed = 0; refused && allowed < 10000; ++allowed) {
        int result = -1;
        {
            // The inner scope lifts the allocation limit before the checks run, since they
            // allocate memory themselves.
            testing_support::FailAllocations failing(allowed);
            EXPECT_NO_THROW(result = WriteCoInstallerLog(u"entry %s %d", u"text", static_cast<int>(allowed)))
                << allowed;
            refused = failing.Refused();
        }
        // The open's error, or the close's result (EOF when the entry could not be written).
        EXPECT_TRUE(result == 0 || result == ENOMEM || result == EOF) << allowed << ": " << result;
        // Compared in each round, so a file left open is pinned to the allocation whose failure
        // caused it.
        EXPECT_EQ(platform_tests::OpenDescriptorCount(), descriptors) << allowed;
    }
    EXPECT_FALSE(refused) << "every allocation was reached";
}

TEST(NeverRaise, PrependPathOnceOutOfMemory) {
    ASSERT_TRUE(InitCommonFilesPath());
    ASSERT_TRUE(SetEnvironmentVariableW(u"Path", u"C:\\Windows"));
    bool refused = true;
    for (long allowed = 0; refused && allowed < 10000; ++allowed) {
        bool result = false;
        {
            testing_support::FailAllocations failing(allowed);
            EXPECT_NO_THROW(result = PrependPathOnce(u"MarkerOutOfMemory")) << allowed;
            refused = failing.Refused();
        }
        // Marker and Path are both read before the reset at the end of the round wipes them.
        const bool marked = GetEnvironmentVariableW(u"MarkerOutOfMemory", nullptr, 0) != 0;
        const std::u16string path = PathVariable();
        if (result) {
            EXPECT_EQ(path, std::u16string(GetCommonFilesPath()) + u";C:\\Windows") << allowed;
        } else {
            // A failure changes nothing and leaves no marker, so that the next call tries again.
            EXPECT_EQ(path, u"C:\\Windows") << allowed;
            EXPECT_FALSE(marked) << allowed;
        }
        // A marker left by a successful round would turn the next call into one that does nothing,
        // so both variables go back to their start values.
        ASSERT_TRUE(SetEnvironmentVariableW(u"MarkerOutOfMemory", nullptr));
        ASSERT_TRUE(SetEnvironmentVariableW(u"Path", u"C:\\Windows"));
    }
    EXPECT_FALSE(refused);
    // With memory available again, the same marker name still works after all the failed rounds.
    EXPECT_TRUE(PrependPathOnce(u"MarkerOutOfMemory"));
    EXPECT_NE(GetEnvironmentVariableW(u"MarkerOutOfMemory", nullptr, 0), 0u);
}

} // namespace
