// Tokens: each administrator kind as the token calls show it, the pins that decide the kind and
// when they are not trusted, the records' buffers, and the thread's impersonation token.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/advapi32/tokens.h"
#include "platform/core/handle_table.h"
#include "platform/core/prefix.h"
#include "platform/kernel32/file/file_mappings.h"
#include "platform/kernel32/sync/events.h"
#include "platform/winapi/errors.h"
#include "testing/platform/AdministratorPins.h"

namespace {

using platform::AdministratorKind;
using testing_support::PinLine;
using testing_support::WriteAdministratorPins;

// Builds a SID under the NT authority for the length of a scope. The count says how many of the
// values are used, so with a count of 1 the second is ignored. The destructor frees the SID, so an
// NtSid must not be copied.
struct NtSid {
    NtSid(BYTE count, DWORD a, DWORD b = 0) {
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        EXPECT_TRUE(AllocateAndInitializeSid(&nt, count, a, b, 0, 0, 0, 0, 0, 0, &sid));
    }
    ~NtSid() { FreeSid(sid); }
    PSID sid = nullptr;
};

// Owns one token handle. Without an argument it opens the process's token for queries; with one it
// takes over a handle the caller opened, which the caller must then not close. Copying it would
// close the handle twice.
struct Token {
    Token() { EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &handle)); }
    explicit Token(HANDLE opened) : handle(opened) {}
    ~Token() { CloseHandle(handle); }
    HANDLE handle = nullptr;
};

// For records of fixed size only, where the size reported must be exactly that of the record.
// Records that carry SIDs behind them need QueryBytes.
template <class Record> Record Query(HANDLE token, TOKEN_INFORMATION_CLASS what) {
    Record record{};
    DWORD size = 0;
    EXPECT_TRUE(GetTokenInformation(token, what, &record, sizeof record, &size));
    EXPECT_EQ(sizeof record, size);
    return record;
}

// Asks for the size with an empty buffer, which must fail, and then fetches the data. The records
// returned hold pointers into this same block, so the caller must keep the vector while it reads
// them. Returning the vector does not move its storage.
std::vector<BYTE> QueryBytes(HANDLE token, TOKEN_INFORMATION_CLASS what) {
    DWORD size = 0;
    EXPECT_FALSE(GetTokenInformation(token, what, nullptr, 0, &size));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    std::vector<BYTE> bytes(size);
    EXPECT_TRUE(GetTokenInformation(token, what, bytes.data(), size, &size));
    return bytes;
}

// The attributes of the Administrators group in the token's list, or none (-1).
long AdministratorsAttributes(HANDLE token) {
    std::vector<BYTE> bytes = QueryBytes(token, TokenGroups);
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(bytes.data());
    // This is S-1-5-32-544, the built-in Administrators group.
    NtSid administrators(2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        if (EqualSid(groups->Groups[i].Sid, administrators.sid)) {
            return static_cast<long>(groups->Groups[i].Attributes);
        }
    }
    return -1;
}

// Differs from AdministratorsAttributes in that a group present for denial only does not count as
// membership. A null token asks about the thread's effective token.
bool InAdministrators(HANDLE token) {
    NtSid administrators(2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
    // Starts as TRUE so that a call that leaves it unset cannot pass for "not a member".
    BOOL member = TRUE;
    EXPECT_TRUE(CheckTokenMembership(token, administrators.sid, &member));
    return member != FALSE;
}

// Ends any impersonation, since the next test runs on the same thread and would inherit it when an
// assertion cut this one short. Then puts back the pin that makes the user an elevated
// administrator.
class TokensTest : public ::testing::Test {
protected:
    void TearDown() override {
        RevertToSelf();
        WriteAdministratorPins(PinLine("user", ::getuid(), AdministratorKind::Elevated));
    }
};

TEST_F(TokensTest, EachAdministratorKindIsSeenByTheTokenCalls) {
    // Root changes one thing in the table: its elevated token has the default type, while another
    // user's elevated token has the full type.
    const bool root = ::geteuid() == 0;
    // The filtered kind is the case to watch: the group is in the token's list, but for denial
    // only, so the membership check says no. The standard kind does not have the group at all.
    const struct {
        AdministratorKind kind;
        DWORD elevationType;
        DWORD elevated;
        long administrators; // attributes, -1 for absent
        bool member;
    } cases[] = {
        {AdministratorKind::Standard, TokenElevationTypeDefault, 0, -1, false},
        {AdministratorKind::Filtered, TokenElevationTypeLimited, 0, SE_GROUP_USE_FOR_DENY_ONLY, false},
        {AdministratorKind::Elevated,
         static_cast<DWORD>(root ? TokenElevationTypeDefault : TokenElevationTypeFull), 1,
         SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED | SE_GROUP_OWNER, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::AdministratorKindName(c.kind));
        // The process's pin goes before its account's.
        WriteAdministratorPins(PinLine("user", ::getuid(), AdministratorKind::Elevated) +
                               PinLine("process", static_cast<unsigned long>(::getpid()), c.kind));
        // Opened anew for each row, after the row's pins are written.
        Token token;
        EXPECT_EQ(c.elevationType, Query<DWORD>(token.handle, TokenElevationType));
        EXPECT_EQ(c.elevated, Query<TOKEN_ELEVATION>(token.handle, TokenElevation).TokenIsElevated);
        EXPECT_EQ(c.administrators, AdministratorsAttributes(token.handle));
        EXPECT_EQ(c.member, InAdministrators(token.handle));
        // The thread impersonates nobody here, so the null token must give the same answer as the
        // process's own.
        EXPECT_EQ(c.member, InAdministrators(nullptr)) << "the thread's effective token";
    }
}

TEST_F(TokensTest, PinFileLinesAsWritten) {
    constexpr uid_t kUid = 4242;
    // Fields may be separated by spaces or tabs, words after the kind are ignored, and # hides the
    // rest of the line. The number must match as a whole: 04242 is 4242, but 4242x and 42420 are
    // not. A line with an unknown kind does not stop the search, so a later line can still decide.
    const struct {
        const char* text;
        AdministratorKind kind;
    } cases[] = {
        {"user 4242 elevated\n", AdministratorKind::Elevated},
        {"  user\t4242   filtered  # a note\r\n", AdministratorKind::Filtered},
        {"user 4242 elevated and more words", AdministratorKind::Elevated}, // no final line break
        {"user 04242 elevated\n", AdministratorKind::Elevated},
        {"user 4242 root\nuser 4242 filtered\n", AdministratorKind::Filtered}, // unknown kind skipped
        {"# user 4242 elevated\n", AdministratorKind::Standard},
        {"user 4242 # elevated\n", AdministratorKind::Standard},
        {"user 4242\n", AdministratorKind::Standard},
        {"user 4242x elevated\nuser 42420 elevated\n", AdministratorKind::Standard},
        {"process 4242 elevated\n", AdministratorKind::Standard}, // a process's pin, not the account's
        {"", AdministratorKind::Standard},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteAdministratorPins(c.text);
        // The process id passed is 0, so the line for process 4242 does not apply. Standard is
        // passed in, and it is also what the rows without a usable pin give.
        EXPECT_EQ(c.kind, platform::AdministratorKindOf(kUid, 0, AdministratorKind::Standard));
    }
}

TEST_F(TokensTest, PinsThatOthersCouldHaveWrittenDoNotCount) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root is an elevated administrator by nature";
    }
    // Shows first that the pin works while its permissions are right. Without this, the checks
    // below could pass just because the pin was never read.
    WriteAdministratorPins(PinLine("user", ::getuid(), AdministratorKind::Elevated));
    ASSERT_EQ(AdministratorKind::Elevated, platform::ProcessAdministratorKind());

    // With mode 0664 the group may write the file, which is enough to make the pin not count.
    ASSERT_EQ(0, ::chmod(platform::AdministratorPinFile().c_str(), 0664));
    EXPECT_NE(AdministratorKind::Elevated, platform::ProcessAdministratorKind());
    // The file is made right again before the folder is loosened, so that the folder alone is the
    // cause of the next result.
    ASSERT_EQ(0, ::chmod(platform::AdministratorPinFile().c_str(), 0644));
    ASSERT_EQ(0, ::chmod(platform::PrefixFolder().c_str(), 0777));
    EXPECT_NE(AdministratorKind::Elevated, platform::ProcessAdministratorKind())
        << "a folder anyone may change";
    // In a sticky folder others may add files but not remove or rename this one, so the pin counts
    // again.
    ASSERT_EQ(0, ::chmod(platform::PrefixFolder().c_str(), 01777));
    EXPECT_EQ(AdministratorKind::Elevated, platform::ProcessAdministratorKind()) << "sticky: only its owner";
    // Closes the prefix folder to others again, as the tests after this one use it too.
    ASSERT_EQ(0, ::chmod(platform::PrefixFolder().c_str(), 0700));
}

TEST_F(TokensTest, TheUserAndTheRecordsOfAToken) {
    Token token;
    std::vector<BYTE> bytes = QueryBytes(token.handle, TokenUser);
    // Points into bytes, so that vector must stay alive and unchanged while user is in use.
    const PSID user = reinterpret_cast<const TOKEN_USER*>(bytes.data())->User.Sid;
    ASSERT_TRUE(IsValidSid(user));
    // A SID is laid out as revision, number of parts, six bytes of authority with the lowest last,
    // and then parts of four bytes. Byte 7 is therefore the authority and offset 12 the second
    // part. For uid 1000 these are 22 and 1000.
    const auto* raw = static_cast<const BYTE*>(user);
    if (::geteuid() == 0) {
        NtSid system(1, SECURITY_LOCAL_SYSTEM_RID);
        EXPECT_TRUE(EqualSid(user, system.sid)) << "root is LocalSystem";
    } else {
        DWORD rid = 0;
        std::memcpy(&rid, raw + 12, sizeof rid);
        EXPECT_EQ(22, raw[7]);
        EXPECT_EQ(::geteuid(), rid);
    }
    std::vector<BYTE> owner = QueryBytes(token.handle, TokenOwner);
    EXPECT_TRUE(EqualSid(reinterpret_cast<const TOKEN_OWNER*>(owner.data())->Owner, user));
    std::vector<BYTE> copy(GetLengthSid(user));
    ASSERT_TRUE(CopySid(static_cast<DWORD>(copy.size()), copy.data(), user));
    EXPECT_TRUE(EqualSid(copy.data(), user));

    DWORD size = 0;
    DWORD small = 0;
    // Two bytes are too few for the record, so the call must fail and still report the full size
    // needed.
    EXPECT_FALSE(GetTokenInformation(token.handle, TokenElevation, &small, 2, &size));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(sizeof(TOKEN_ELEVATION), size);

    // A handle opened only for duplication lacks TOKEN_QUERY, so even a large enough buffer gets
    // access denied.
    HANDLE unqueryable = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE, &unqueryable));
    // Only there to close the handle at the end of the test.
    Token closer(unqueryable);
    EXPECT_FALSE(GetTokenInformation(unqueryable, TokenElevation, &small, sizeof small, &size));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
}

TEST_F(TokensTest, AThreadHasATokenOnlyWhileItImpersonates) {
    HANDLE token = nullptr;
    // Without impersonation a thread has no token of its own. The call fails and does not fall
    // back to the process's token.
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
    EXPECT_EQ(ERROR_NO_TOKEN, GetLastError());

    constexpr uid_t kNobody = 65534;
    platform::ImpersonateIdentity(platform::AccountIdentity(kNobody, 0));
    ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
    // Takes over the handle; the variable is used again at the end for a call that must fail.
    Token impersonated(token);
    platform::TokenIdentity identity;
    ASSERT_TRUE(platform::TokenIdentityOf(token, &identity));
    EXPECT_EQ(kNobody, identity.uid);
    EXPECT_EQ(AdministratorKind::Standard, identity.kind);
    EXPECT_FALSE(InAdministrators(nullptr)) << "the caller's token, not the process's";

    // Ends the impersonation, but the token opened before stays open until its owner closes it.
    EXPECT_TRUE(RevertToSelf());
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
}

// A privileged process that opens a named object while it impersonates a caller gets it only when
// the caller could open it itself.
TEST_F(TokensTest, AnImpersonatingThreadOpensOnlyWhatTheCallerCould) {
    // These first handles stay open to the end, because a named object lives only as long as some
    // handle to it. If they were closed early, the opens below would fail for want of the object
    // and not for want of access.
    HANDLE mine = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536,
                                     u"Local\\someone's buffer");
    ASSERT_NE(nullptr, mine);
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, u"Local\\someone's event");
    ASSERT_NE(nullptr, event);

    // The process is the same one that created both objects, so access can be denied only because
    // the thread's identity is checked.
    platform::ImpersonateIdentity(platform::AccountIdentity(65534, 0));
    EXPECT_EQ(nullptr, OpenFileMappingW(FILE_MAP_WRITE, FALSE, u"Local\\someone's buffer"));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_EQ(nullptr, OpenEventW(SYNCHRONIZE, FALSE, u"Local\\someone's event"));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());

    // The identity of the creator, with its real process id, is let in although the thread is
    // still impersonating.
    platform::ImpersonateIdentity(platform::AccountIdentity(::geteuid(), ::getpid()));
    HANDLE asOwner = OpenFileMappingW(FILE_MAP_WRITE, FALSE, u"Local\\someone's buffer");
    EXPECT_NE(nullptr, asOwner) << "the creator may open its own";
    RevertToSelf();
    HANDLE asSelf = OpenEventW(SYNCHRONIZE, FALSE, u"Local\\someone's event");
    EXPECT_NE(nullptr, asSelf);
    for (HANDLE handle : {mine, event, asOwner, asSelf}) {
        CloseHandle(handle);
    }
}

} // namespace
