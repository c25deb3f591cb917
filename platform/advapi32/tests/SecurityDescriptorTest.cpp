// Descriptors built with the descriptor and access-list calls: the ones the service and its
// registration make, used on named objects and turned into the self-relative form, and the
// malformed records the calls refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/advapi32/object_security.h"
#include "platform/advapi32/sddl.h"
#include "platform/advapi32/security_descriptor.h"
#include "platform/advapi32/tokens.h"
#include "platform/core/handle_table.h"
#include "platform/kernel32/local_memory.h"
#include "platform/kernel32/sync/events.h"
#include "platform/kernel32/sync/semaphores.h"
#include "platform/winapi/errors.h"
#include "testing/platform/NamedObjectSupport.h"
#include "testing/platform/ServerPeer.h"

namespace {

using platform::AccessEntry;
using platform::Trustee;

// A SID made with AllocateAndInitializeSid, freed with the holder.
struct Sid {
    // The authority is taken by value because the call wants a pointer to a writable one. With a
    // count of 1 the second sub-authority is not used. A constructor cannot use the ASSERT macros,
    // which return a value, hence EXPECT.
    Sid(SID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD first, DWORD second = 0) {
        EXPECT_TRUE(AllocateAndInitializeSid(&authority, count, first, second, 0, 0, 0, 0, 0, 0, &sid));
    }
    ~Sid() { FreeSid(sid); }
    // A copy would free the same SID a second time.
    Sid(const Sid&) = delete;
    Sid& operator=(const Sid&) = delete;
    PSID sid = nullptr;
};

// The list the service's descriptors hold: LocalSystem, Administrators, authenticated users.
struct ServiceAcl {
    // The three SIDs are declared below but are already built when this body runs, as members are
    // initialised before it.
    ServiceAcl(DWORD systemMask, DWORD administratorsMask, DWORD usersMask) {
        // ACCESS_ALLOWED_ACE already counts the first DWORD of its SID, so that is taken off
        // before adding the full SID lengths. The sum is 8 + 3 * (12 - 4) + 12 + 16 + 12 = 72
        // bytes, an exact fit for three entries.
        const DWORD length = static_cast<DWORD>(
            sizeof(ACL) + 3 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) + GetLengthSid(system.sid) +
            GetLengthSid(administrators.sid) + GetLengthSid(users.sid));
        bytes.resize(length);
        // The header has to be written first, since the adds read the list's size and count from
        // it. Entries are appended, so the order of the calls is the order the tests expect to
        // read back.
        EXPECT_TRUE(InitializeAcl(Acl(), length, ACL_REVISION));
        EXPECT_TRUE(AddAccessAllowedAce(Acl(), ACL_REVISION, systemMask, system.sid));
        EXPECT_TRUE(AddAccessAllowedAce(Acl(), ACL_REVISION, administratorsMask, administrators.sid));
        EXPECT_TRUE(AddAccessAllowedAce(Acl(), ACL_REVISION, usersMask, users.sid));
    }
    // Points into the vector, so the result holds only while this object lives and bytes is not
    // resized.
    PACL Acl() { return reinterpret_cast<PACL>(bytes.data()); }

    Sid system{SECURITY_NT_AUTHORITY, 1, SECURITY_LOCAL_SYSTEM_RID};
    Sid administrators{SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS};
    Sid users{SECURITY_NT_AUTHORITY, 1, SECURITY_AUTHENTICATED_USER_RID};
    std::vector<BYTE> bytes;
};

// One record of the process token (TokenOwner, TokenPrimaryGroup, TokenUser).
std::vector<BYTE> TokenRecord(TOKEN_INFORMATION_CLASS which) {
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD length = 0;
    // The first call is meant to fail: with no buffer it only reports the length that the second
    // call needs.
    EXPECT_FALSE(GetTokenInformation(token, which, nullptr, 0, &length));
    std::vector<BYTE> record(length);
    EXPECT_TRUE(GetTokenInformation(token, which, record.data(), length, &length));
    CloseHandle(token);
    // The record starts with a pointer to a SID further on in the same buffer. Returning the local
    // vector keeps that buffer, but a copy of the vector would still point into the original.
    return record;
}

// Works for the three records used here because each begins with its SID pointer. The SID belongs
// to the record: it must not be freed, and it ends with the vector.
PSID FirstSid(std::vector<BYTE>& record) {
    PSID sid = nullptr;
    std::memcpy(&sid, record.data(), sizeof sid);
    return sid;
}

// An absolute descriptor of the owner, group (either may be null) and list.
SECURITY_DESCRIPTOR Describe(PSID owner, PSID group, PACL dacl) {
    // An absolute descriptor stores the pointers it is given, so the SIDs and the list must
    // outlive it. Returning it by value is fine, as nothing in it points back to itself.
    SECURITY_DESCRIPTOR descriptor{};
    EXPECT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    EXPECT_TRUE(SetSecurityDescriptorOwner(&descriptor, owner, FALSE));
    EXPECT_TRUE(SetSecurityDescriptorGroup(&descriptor, group, FALSE));
    EXPECT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, dacl, FALSE));
    return descriptor;
}

// Reads a descriptor in either form as the creating calls would, and expects it to carry a list of
// its own.
std::vector<AccessEntry> EntriesOf(PSECURITY_DESCRIPTOR descriptor) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    platform::ObjectSecurity security;
    EXPECT_EQ(ERROR_SUCCESS, platform::ReadObjectSecurity(&attributes, &security));
    EXPECT_FALSE(security.useDefault);
    return security.entries;
}

TEST(SecurityDescriptorTest, TheComSecurityDescriptorTakesOwnerAndGroupFromTheToken) {
    std::vector<BYTE> owner = TokenRecord(TokenOwner);
    std::vector<BYTE> group = TokenRecord(TokenPrimaryGroup);
    ServiceAcl acl(3, 3, 3);
    SECURITY_DESCRIPTOR descriptor = Describe(FirstSid(owner), FirstSid(group), acl.Acl());
    EXPECT_TRUE(IsValidSecurityDescriptor(&descriptor));
    // The length is that of the self-relative form, although this descriptor is absolute. With a
    // 12-byte owner and a 16-byte group it would be 20 + 12 + 16 + 72 = 120.
    EXPECT_EQ(sizeof(SECURITY_DESCRIPTOR_RELATIVE) + GetLengthSid(FirstSid(owner)) +
                  GetLengthSid(FirstSid(group)) + acl.bytes.size(),
              GetSecurityDescriptorLength(&descriptor));
    const std::vector<AccessEntry> expected{{true, Trustee::LocalSystem, 0, 3},
                                            {true, Trustee::Administrators, 0, 3},
                                            {true, Trustee::AuthenticatedUsers, 0, 3}};
    EXPECT_EQ(expected, EntriesOf(&descriptor));
}

TEST(SecurityDescriptorTest, ThePermissionDescriptorReadsBackFromItsSelfRelativeForm) {
    std::vector<BYTE> user = TokenRecord(TokenUser);
    ServiceAcl acl(0xB, 0xB, 0xB);
    SECURITY_DESCRIPTOR absolute = Describe(FirstSid(user), FirstSid(user), acl.Acl());

    DWORD length = 0;
    // Asks for the size only; length is filled in although the call fails.
    EXPECT_FALSE(MakeSelfRelativeSD(&absolute, nullptr, &length));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    ASSERT_EQ(GetSecurityDescriptorLength(&absolute), length);
    // One byte too few must fail as well and report the full size. A separate variable takes that
    // answer, so that length keeps its value for the real call.
    std::vector<BYTE> block(length - 1);
    DWORD shortLength = length - 1;
    EXPECT_FALSE(MakeSelfRelativeSD(&absolute, block.data(), &shortLength));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(length, shortLength);
    block.assign(length, 0);
    ASSERT_TRUE(MakeSelfRelativeSD(&absolute, block.data(), &length));

    // What a reader of the registry value finds: the block alone, with its own offsets.
    platform::DescriptorView view;
    // The view's owner and group point into block, so block must stay unchanged while they are
    // compared.
    ASSERT_TRUE(platform::ReadSecurityDescriptor(block.data(), block.size(), &view));
    EXPECT_NE(0, view.control & SE_SELF_RELATIVE);
    EXPECT_NE(0, view.control & SE_DACL_PRESENT);
    // An assertion, because the comparison below takes its byte count from the view and must stay
    // within the user's SID.
    ASSERT_EQ(GetLengthSid(FirstSid(user)), view.ownerLength);
    EXPECT_EQ(0, std::memcmp(view.owner, FirstSid(user), view.ownerLength));
    EXPECT_EQ(0, std::memcmp(view.group, FirstSid(user), view.groupLength));
    EXPECT_EQ(length, GetSecurityDescriptorLength(block.data()));
    // The source must be absolute. A block that is already self-relative is turned down for its
    // format, before its size matters.
    EXPECT_FALSE(MakeSelfRelativeSD(block.data(), block.data(), &length));
    EXPECT_EQ(ERROR_BAD_DESCRIPTOR_FORMAT, GetLastError());
    const std::vector<AccessEntry> expected{{true, Trustee::LocalSystem, 0, 0xB},
                                            {true, Trustee::Administrators, 0, 0xB},
                                            {true, Trustee::AuthenticatedUsers, 0, 0xB}};
    EXPECT_EQ(expected, EntriesOf(block.data()));
    EXPECT_FALSE(SetSecurityDescriptorOwner(block.data(), nullptr, FALSE))
        << "a self-relative block is not changed";
    EXPECT_EQ(ERROR_INVALID_SECURITY_DESCR, GetLastError());

    // Cut short anywhere, the block is refused rather than read past its end.
    for (std::size_t cut = 0; cut < block.size(); ++cut) {
        // Only the stated size shrinks, while the bytes stay in place, so it is the returned false
        // that shows the limit is kept.
        EXPECT_FALSE(platform::ReadSecurityDescriptor(block.data(), cut, &view)) << cut;
    }
}

// Compares the bytes, not just the meaning: the text and the calls must agree on the order of the
// parts, the offsets and the control bits. With neither owner nor group both blocks are 20 + 72 =
// 92 bytes.
TEST(SecurityDescriptorTest, SddlAndBuiltDescriptorsAreOneForm) {
    PSECURITY_DESCRIPTOR fromText = nullptr;
    ULONG textLength = 0;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        u"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100000;;;AU)", SDDL_REVISION_1, &fromText, &textLength));
    EXPECT_TRUE(IsValidSecurityDescriptor(fromText));
    EXPECT_EQ(textLength, GetSecurityDescriptorLength(fromText));

    ServiceAcl acl(GENERIC_ALL, GENERIC_ALL, SYNCHRONIZE);
    SECURITY_DESCRIPTOR absolute = Describe(nullptr, nullptr, acl.Acl());
    std::vector<BYTE> built(GetSecurityDescriptorLength(&absolute));
    DWORD length = static_cast<DWORD>(built.size());
    ASSERT_TRUE(MakeSelfRelativeSD(&absolute, built.data(), &length));
    // Equal lengths must be certain before memcmp, which would otherwise run past the shorter
    // block.
    ASSERT_EQ(textLength, length);
    EXPECT_EQ(0, std::memcmp(fromText, built.data(), length));
    LocalFree(fromText);
}

// The power event's and the device semaphore's descriptors, on the objects: another account gets
// what the list grants it and no more.
TEST(SecurityDescriptorTest, BuiltDescriptorsGuardNamedObjects) {
    ServiceAcl eventAcl(GENERIC_ALL, GENERIC_ALL, SYNCHRONIZE);
    ServiceAcl semaphoreAcl(GENERIC_ALL, GENERIC_ALL, SYNCHRONIZE | SEMAPHORE_MODIFY_STATE);
    SECURITY_DESCRIPTOR eventDescriptor = Describe(nullptr, nullptr, eventAcl.Acl());
    SECURITY_DESCRIPTOR semaphoreDescriptor = Describe(nullptr, nullptr, semaphoreAcl.Acl());
    SECURITY_ATTRIBUTES eventAttributes{sizeof eventAttributes, &eventDescriptor, FALSE};
    SECURITY_ATTRIBUTES semaphoreAttributes{sizeof semaphoreAttributes, &semaphoreDescriptor, FALSE};
    // Both handles stay open to the end, so that the objects still exist when the other account
    // opens them by name.
    HANDLE event = CreateEventW(&eventAttributes, TRUE, FALSE, u"Global\\KRN_VID_0000_PID_0000_ON");
    ASSERT_NE(nullptr, event) << GetLastError();
    HANDLE semaphore = CreateSemaphoreW(&semaphoreAttributes, 1, 1, u"Global\\QL8872LLD_5&1a2b3c4&0&1");
    ASSERT_NE(nullptr, semaphore) << GetLastError();

    // Only root can start a peer under another account; without root the test stops at creating
    // the objects.
    if (::geteuid() == 0) {
        platform_tests::OpenPrefixToOthers();
        platform_tests::ServerPeer other(
            platform_tests::ServerPeer::Options{platform_tests::kNobody, std::nullopt});
        // The second number is the wanted access in hex, here 100000, SYNCHRONIZE. An rfind from
        // position 0 that returns 0 means the answer starts with "ok".
        EXPECT_EQ(0u, other.Run("event.open 1 100000 Global\\KRN_VID_0000_PID_0000_ON").rfind("ok", 0));
        // 100002 adds the right to set the event, which authenticated users were not given, so the
        // open fails with 5, access denied.
        EXPECT_EQ("fail 5", other.Run("event.open 2 100002 Global\\KRN_VID_0000_PID_0000_ON"));
        // The same mask succeeds on the semaphore, whose list grants SYNCHRONIZE and
        // SEMAPHORE_MODIFY_STATE, together 0x100002. Full access, 1f0003, goes beyond that and is
        // refused.
        EXPECT_EQ(0u, other.Run("sem.open 3 100002 Global\\QL8872LLD_5&1a2b3c4&0&1").rfind("ok", 0));
        EXPECT_EQ("fail 5", other.Run("sem.open 4 1f0003 Global\\QL8872LLD_5&1a2b3c4&0&1"));
    }
    CloseHandle(semaphore);
    CloseHandle(event);
}

TEST(SecurityDescriptorTest, MalformedRecordsAreRefused) {
    Sid everyone(SECURITY_WORLD_SID_AUTHORITY, 1, SECURITY_WORLD_RID);
    // The bytes are used as an ACL and its entries, which need DWORD alignment; a plain byte array
    // does not promise it.
    alignas(DWORD) BYTE aclBytes[64] = {};
    auto* acl = reinterpret_cast<PACL>(aclBytes);
    const struct {
        DWORD length;
        DWORD revision;
        DWORD error;
    } initCases[] = {
        {4, ACL_REVISION, ERROR_INSUFFICIENT_BUFFER},
        {10, ACL_REVISION, ERROR_INVALID_PARAMETER},
        {0x10000, ACL_REVISION, ERROR_INVALID_PARAMETER},
        {32, 3, ERROR_INVALID_PARAMETER},
    };
    // Each case breaks one rule: 4 is less than the 8-byte header, 10 is not a multiple of 4,
    // 0x10000 does not fit the 16-bit size field, and the last has a good length but revision 3.
    for (const auto& c : initCases) {
        EXPECT_FALSE(InitializeAcl(acl, c.length, c.revision)) << c.length;
        EXPECT_EQ(c.error, GetLastError()) << c.length;
    }
    // Room for one entry of Everyone (8 + 12 bytes) and no more.
    ASSERT_TRUE(InitializeAcl(acl, sizeof(ACL) + 8 + GetLengthSid(everyone.sid), ACL_REVISION));
    ASSERT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION, CONTAINER_INHERIT_ACE, GENERIC_READ, everyone.sid));
    EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_READ, everyone.sid));
    EXPECT_EQ(ERROR_ALLOTTED_SPACE_EXCEEDED, GetLastError());
    // The failed add must leave the list as it was, with its one entry.
    EXPECT_EQ(1, acl->AceCount);
    // Revision 2 instead of 1; the rest has the shape of a SID with one sub-authority.
    BYTE badSid[12] = {2, 1};
    // Starts again with all 64 bytes, so that the next refusals are due to the SID and the flags
    // and not to lack of room.
    ASSERT_TRUE(InitializeAcl(acl, sizeof aclBytes, ACL_REVISION));
    EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_READ, badSid));
    EXPECT_EQ(ERROR_INVALID_SID, GetLastError());
    EXPECT_FALSE(AddAccessAllowedAceEx(acl, ACL_REVISION, 0x80, GENERIC_READ, everyone.sid));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
    // A size below the 8-byte header spoils the list. It stays spoiled, as the descriptor check
    // further down uses it again.
    acl->AclSize = 6;
    EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_READ, everyone.sid));
    EXPECT_EQ(ERROR_INVALID_ACL, GetLastError());

    SECURITY_DESCRIPTOR descriptor{};
    EXPECT_FALSE(InitializeSecurityDescriptor(&descriptor, 2));
    EXPECT_EQ(ERROR_UNKNOWN_REVISION, GetLastError());
    // The refused initialisation left the revision at 0, and the setters look at it before
    // anything else.
    EXPECT_FALSE(SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE)) << "never initialised";
    EXPECT_EQ(ERROR_UNKNOWN_REVISION, GetLastError());
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    EXPECT_FALSE(SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE)) << "a list with a broken length";
    EXPECT_EQ(ERROR_INVALID_ACL, GetLastError());
    EXPECT_FALSE(SetSecurityDescriptorOwner(&descriptor, badSid, FALSE));
    EXPECT_EQ(ERROR_INVALID_SID, GetLastError());

    // A present but null list would open an object to everyone: a create refuses it.
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    EXPECT_EQ(nullptr, CreateEventW(&attributes, TRUE, FALSE, u"Local\\null list"));
    EXPECT_EQ(ERROR_INVALID_SECURITY_DESCR, GetLastError());

    // Self-relative blocks whose offsets point outside them or whose entries overrun their list.
    SECURITY_DESCRIPTOR_RELATIVE relative{
        SECURITY_DESCRIPTOR_REVISION, 0, SE_SELF_RELATIVE | SE_DACL_PRESENT, 0, 0, 0, 4096};
    EXPECT_FALSE(IsValidSecurityDescriptor(&relative));
    EXPECT_EQ(0u, GetSecurityDescriptorLength(&relative));
    // Lays the parts out as they lie in a block, without padding: header at 0, list at 20, entry
    // at 28, mask at 32 and SID at 36. The entry claims 20 bytes, but the list's size leaves only
    // 8 for it.
    struct {
        SECURITY_DESCRIPTOR_RELATIVE header;
        ACL acl;
        ACE_HEADER ace;
        DWORD mask;
        BYTE sid[12];
    } overrun{{SECURITY_DESCRIPTOR_REVISION, 0, SE_SELF_RELATIVE | SE_DACL_PRESENT, 0, 0, 0,
               sizeof(SECURITY_DESCRIPTOR_RELATIVE)},
              {ACL_REVISION, 0, sizeof(ACL) + 8, 1, 0},
              {ACCESS_ALLOWED_ACE_TYPE, 0, 20},
              GENERIC_ALL,
              {1, 1, 0, 0, 0, 0, 0, 1}};
    EXPECT_FALSE(IsValidSecurityDescriptor(&overrun));
    // With 8 + 20 = 28 bytes the list holds its entry. This shows that the size was the only thing
    // wrong before.
    overrun.acl.AclSize = sizeof(ACL) + 20;
    EXPECT_TRUE(IsValidSecurityDescriptor(&overrun));
    // Five sub-authorities need 8 + 5 * 4 = 28 bytes, while the entry has 20 - 8 = 12 left for its
    // SID.
    overrun.sid[1] = 5; // more sub-authorities than the entry holds
    EXPECT_FALSE(IsValidSecurityDescriptor(&overrun));
}

} // namespace
