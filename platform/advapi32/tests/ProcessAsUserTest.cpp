// Starting a program as the console session's user: only LocalSystem gets the user's token, and
// a process started with it runs as that user.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "platform/advapi32/process_as_user.h"
#include "platform/advapi32/registry/registry.h"
#include "platform/advapi32/tokens.h"
#include "platform/core/handle_table.h"
#include "platform/kernel32/sync/waits.h"
#include "platform/winapi/errors.h"
#include "platform/wtsapi32/wtsapi.h"

namespace {

// The exit code of a shell command run with the token, or the start's error plus 1000.
DWORD RunAs(HANDLE token, const std::u16string& script) {
    // The script is wrapped in double quotes to stay one argument, so it must not contain double
    // quotes itself. The command line is a local string because the call takes a writable buffer.
    std::u16string commandLine = u"sh -c \"" + script + u"\"";
    PROCESS_INFORMATION process{};
    if (!CreateProcessAsUserW(token, u"Z:\\bin\\sh", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              u"Z:\\", nullptr, &process)) {
        // The offset keeps a failed start apart from the shell's exit codes, which end at 255:
        // access denied (5) comes back as 1005.
        return 1000 + GetLastError();
    }
    // The exit code is final only once the process has ended; before that it would read as still
    // active.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 20000));
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// Stores the console user in the machine's registry, where the setting outlasts this call. It
// returns nothing because the ASSERT macros need a void function.
void SetConsoleUser(const char16_t* name) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, platform::kConsoleSessionKey, 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // The size is in bytes and includes the ending zero: "nobody" gives (6 + 1) * 2 = 14, an empty
    // name 2.
    const auto bytes = static_cast<DWORD>((std::char_traits<char16_t>::length(name) + 1) * sizeof(char16_t));
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExW(key, u"UserName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), bytes));
    RegCloseKey(key);
}

TEST(ProcessAsUserTest, AProcessOfOnesOwnTokenRuns) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY, &token));
    EXPECT_EQ(7u, RunAs(token, u"exit 7"));
    CloseHandle(token);
    // The same process token, opened without TOKEN_ASSIGN_PRIMARY: the handle's rights decide, not
    // the account.
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    EXPECT_EQ(1000u + ERROR_ACCESS_DENIED, RunAs(token, u"exit 0")) << "a token that may not be assigned";
    CloseHandle(token);
}

TEST(ProcessAsUserTest, TheConsoleUsersTokenStartsAProgramAsThatUser) {
    HANDLE token = nullptr;
    if (::geteuid() != 0) {
        EXPECT_FALSE(WTSQueryUserToken(WTSGetActiveConsoleSessionId(), &token));
        EXPECT_EQ(ERROR_PRIVILEGE_NOT_HELD, GetLastError());
        GTEST_SKIP() << "the rest needs root, as the service that asks is LocalSystem";
    }
    SetConsoleUser(u"nobody");
    ASSERT_TRUE(WTSQueryUserToken(WTSGetActiveConsoleSessionId(), &token));
    // The started shell compares its own uid with that of nobody, 65534, and exits with 0 when
    // they match.
    EXPECT_EQ(0u, RunAs(token, u"[ $(id -u) = 65534 ]"));
    CloseHandle(token);

    EXPECT_FALSE(WTSQueryUserToken(WTSGetActiveConsoleSessionId() + 1, &token));
    EXPECT_EQ(ERROR_CTX_WINSTATION_NOT_FOUND, GetLastError());
    // An empty name stands for no logged-on user, which is a different error from a session that
    // does not exist.
    SetConsoleUser(u"");
    EXPECT_FALSE(WTSQueryUserToken(WTSGetActiveConsoleSessionId(), &token));
    EXPECT_EQ(ERROR_NO_TOKEN, GetLastError()) << "nobody logged on";
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Terminal Server");
}

} // namespace
