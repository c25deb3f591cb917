// The user and computer names with their size protocols, and the console session and its user.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <optional>
#include <string>

#include "platform/advapi32/registry/registry.h"
#include "platform/advapi32/user_names.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"
#include "platform/wtsapi32/wtsapi.h"

namespace {

// Converts an exported address to its real function type by way of void (*)(), the type that
// compilers accept for casts between function types. The caller must name the true signature, as
// nothing checks it.
template <class Function> Function* As(FARPROC proc) {
    return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(proc));
}

// Gets the expected name straight from the account database, apart from the calls being tested. It
// is empty when the user has no entry.
std::u16string AccountName() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry != nullptr ? platform::Utf8ToUtf16(entry->pw_name) : std::u16string();
}

// The buffer is zeroed and its last byte is kept out of the call, so the name is terminated even
// when it is cut. If the call fails the name is empty.
std::string HostName() {
    char host[HOST_NAME_MAX + 1] = {};
    ::gethostname(host, sizeof(host) - 1);
    return host;
}

TEST(UserNames, UserNameComesFromTheAccountDatabaseWithTheSizeProtocol) {
    const std::u16string expected = AccountName();
    ASSERT_FALSE(expected.empty());
    // GetUserNameW counts characters with the terminator, so a name of four characters needs 5.
    const DWORD needed = static_cast<DWORD>(expected.size() + 1);

    DWORD size = 0;
    EXPECT_FALSE(GetUserNameW(nullptr, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, needed);

    WCHAR buffer[UNLEN + 1];
    // Room for the name but not for its terminator, which must fail as well and leave the buffer
    // size needed in size.
    size = needed - 1;
    EXPECT_FALSE(GetUserNameW(buffer, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, needed);

    // The failed call has just set size to the right value, so it can be passed on as it is.
    ASSERT_TRUE(GetUserNameW(buffer, &size));
    EXPECT_EQ(std::u16string(buffer), expected);
    EXPECT_EQ(size, needed); // with the terminator

    EXPECT_FALSE(GetUserNameW(buffer, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(UserNames, ComputerNameIsTheFirstLabelUpperCasedAndCut) {
    // The name ends at the first dot and is then cut to 15 characters, the limit for computer
    // names. "exactly15chars1" fits exactly, while the long name loses everything after
    // "averyveryverylo".
    const struct {
        const char* host;
        const char* name;
    } cases[] = {
        {"scan-pc", "SCAN-PC"},
        {"scan-pc.example.org", "SCAN-PC"},
        {"Office7.local", "OFFICE7"},
        {"averyveryverylonghostname", "AVERYVERYVERYLO"},
        {"exactly15chars1.lan", "EXACTLY15CHARS1"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::ComputerNameOfHost(c.host), c.name) << c.host;
    }
}

// Unlike GetUserNameW, these calls fail with ERROR_BUFFER_OVERFLOW and count differently in the
// two cases: with the terminator when the buffer is too small, without it on success. SCAN-PC
// needs 8 and then reports 7.
TEST(UserNames, ComputerNameTwoCallProtocol) {
    const std::string expected = platform::ComputerNameOfHost(HostName());
    // The fixed buffers below are sized for this limit.
    ASSERT_LE(expected.size(), MAX_COMPUTERNAME_LENGTH);

    DWORD size = 0;
    EXPECT_FALSE(GetComputerNameA(nullptr, &size));
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(size, expected.size() + 1);

    char small[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // One character short, with size kept aside so that the corrected value can be compared with
    // it.
    DWORD tooSmall = size - 1;
    EXPECT_FALSE(GetComputerNameA(small, &tooSmall));
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(tooSmall, size);

    char buffer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    ASSERT_TRUE(GetComputerNameA(buffer, &size));
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(size, expected.size()); // without the terminator

    DWORD wideSize = 0;
    EXPECT_FALSE(GetComputerNameW(nullptr, &wideSize));
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(wideSize, expected.size() + 1);
    WCHAR wide[MAX_COMPUTERNAME_LENGTH + 1] = {};
    ASSERT_TRUE(GetComputerNameW(wide, &wideSize));
    // Widens each character on its own, which is right only for ASCII names.
    EXPECT_EQ(std::u16string(wide), std::u16string(expected.begin(), expected.end()));
    EXPECT_EQ(wideSize, expected.size());
}

// Sets (or removes, with nullopt) the prefix's console session values, and removes both after
// the test.
class ConsoleSession : public ::testing::Test {
protected:
    // Both values live in the registry and would outlast the test. The tests for the defaults rely
    // on finding neither of them.
    void TearDown() override {
        SetSession(std::nullopt);
        SetUser(std::nullopt);
    }
    static void SetSession(std::optional<DWORD> session) {
        HKEY key = Key();
        // The result is ignored: removing a value that is not there fails, and that is fine in
        // TearDown.
        session ? RegSetValueExW(key, u"SessionId", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*session),
                                 sizeof(DWORD))
                : RegDeleteValueW(key, u"SessionId");
        RegCloseKey(key);
    }
    static void SetUser(std::optional<std::u16string> user) {
        HKEY key = Key();
        // The size of a registry string is in bytes and includes the terminator: "Operator" takes
        // (8 + 1) * 2 = 18.
        user ? RegSetValueExW(key, u"UserName", 0, REG_SZ, reinterpret_cast<const BYTE*>(user->c_str()),
                              static_cast<DWORD>((user->size() + 1) * sizeof(WCHAR)))
             : RegDeleteValueW(key, u"UserName");
        RegCloseKey(key);
    }

    using Query = decltype(WTSQuerySessionInformationW);
    using Free = decltype(WTSFreeMemory);

    // The user name through the module's exports, or nullopt when the query fails.
    static std::optional<std::u16string> QueryUser(Query* query, Free* free, DWORD session, DWORD* bytes) {
        // Starts as null so that a failed query can be seen to have left no buffer behind.
        LPWSTR buffer = nullptr;
        if (!query(WTS_CURRENT_SERVER_HANDLE, session, WTSUserName, &buffer, bytes)) {
            EXPECT_EQ(buffer, nullptr);
            return std::nullopt;
        }
        // The text is copied out before the buffer goes back, because the memory belongs to the
        // API and must be released by its own function.
        std::u16string name(buffer);
        free(buffer);
        return name;
    }

private:
    // Creates the key when it is missing, so that setting and removing work from an empty
    // registry. The caller closes the handle.
    static HKEY Key() {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, platform::kConsoleSessionKey, 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }
};

TEST_F(ConsoleSession, ModuleIsFoundByBareNameAndAnswersTheConsoleUser) {
    SetSession(3);
    SetUser(u"Operator");
    // The module must be found by its bare name, in any case, and by its full system path.
    for (const char16_t* name : {u"Wtsapi32.dll", u"WTSAPI32.DLL", u"C:\\Windows\\System32\\wtsapi32.dll"}) {
        const HMODULE module = LoadLibraryW(name);
        ASSERT_NE(module, nullptr) << platform::Utf16ToUtf8(name);
        auto* query = As<Query>(GetProcAddress(module, "WTSQuerySessionInformationW"));
        auto* free = As<Free>(GetProcAddress(module, "WTSFreeMemory"));
        ASSERT_NE(query, nullptr);
        ASSERT_NE(free, nullptr);
        EXPECT_EQ(GetProcAddress(module, "WTSQuerySessionInformationA"), nullptr);

        ASSERT_EQ(WTSGetActiveConsoleSessionId(), 3u);
        DWORD bytes = 0;
        EXPECT_EQ(QueryUser(query, free, 3, &bytes), u"Operator");
        EXPECT_EQ(bytes, 18u); // eight characters and the terminator
        // WTS_CURRENT_SESSION stands for the console session, here 3, so it gives the same user.
        EXPECT_EQ(QueryUser(query, free, WTS_CURRENT_SESSION, &bytes), u"Operator");
        // Comes last, since the two function pointers belong to the module and must not be called
        // after it is released.
        EXPECT_TRUE(FreeLibrary(module));
    }
}

// With neither value in the registry, the session is 1 and its user is the one the process runs
// as.
TEST_F(ConsoleSession, DefaultsToSessionOneWithTheProcessUser) {
    EXPECT_EQ(WTSGetActiveConsoleSessionId(), 1u);
    DWORD bytes = 0;
    EXPECT_EQ(QueryUser(&WTSQuerySessionInformationW, &WTSFreeMemory, 1, &bytes), AccountName());
    EXPECT_EQ(bytes, (AccountName().size() + 1) * sizeof(WCHAR));
}

TEST_F(ConsoleSession, FailuresLeaveNoBuffer) {
    // Any value but 0, so that the check below shows that the failed query really reset it.
    DWORD bytes = 7;
    // A session that is not the console's.
    EXPECT_EQ(QueryUser(&WTSQuerySessionInformationW, &WTSFreeMemory, 2, &bytes), std::nullopt);
    EXPECT_EQ(GetLastError(), ERROR_CTX_WINSTATION_NOT_FOUND);
    EXPECT_EQ(bytes, 0u);

    // Classes other than the user name are not served.
    LPWSTR buffer = nullptr;
    EXPECT_FALSE(WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, 1, WTSDomainName, &buffer, &bytes));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    // Only the local server's handle is accepted. The session and class are valid here, so the
    // handle alone causes the failure.
    EXPECT_FALSE(WTSQuerySessionInformationW(reinterpret_cast<HANDLE>(1), 1, WTSUserName, &buffer, &bytes));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(buffer, nullptr);

    // No console session at all.
    SetSession(WTS_CURRENT_SESSION);
    // The stored value means that no session is at the console. A query for the current session
    // then has nothing to stand for and fails like one for an unknown session.
    EXPECT_EQ(WTSGetActiveConsoleSessionId(), 0xFFFFFFFFu);
    EXPECT_EQ(QueryUser(&WTSQuerySessionInformationW, &WTSFreeMemory, WTS_CURRENT_SESSION, &bytes),
              std::nullopt);
    EXPECT_EQ(GetLastError(), ERROR_CTX_WINSTATION_NOT_FOUND);

    // Releasing null must be harmless.
    WTSFreeMemory(nullptr);
}

TEST_F(ConsoleSession, NobodyAtTheConsoleIsAnEmptyName) {
    // An empty stored name is not the same as a missing one, which would give the process's user.
    // The query succeeds, and its two bytes are the terminator alone.
    SetUser(u"");
    DWORD bytes = 0;
    EXPECT_EQ(QueryUser(&WTSQuerySessionInformationW, &WTSFreeMemory, 1, &bytes), u"");
    EXPECT_EQ(bytes, 2u);
}

} // namespace
