// SIDs and file access lists: the entries that become group and other permissions, what permission bits
// cannot express, and SID comparison.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/advapi32/security.h"
#include "platform/winapi/errors.h"
#include "testing/platform/TestFiles.h"

namespace {

// Changes a folder's access list through the security calls and checks the permission bits that
// result on the host. ChangeAccess does the read, merge and write for one trustee, and ModeOf
// reads the bits back with stat. The tests set a known mode before a change, since the outcome
// depends on it. SIDs from the two helpers belong to the caller, who ends them with FreeSid.
PSID AuthenticatedUsers() {
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID sid = nullptr;
    EXPECT_TRUE(
        AllocateAndInitializeSid(&authority, 1, SECURITY_AUTHENTICATED_USER_RID, 0, 0, 0, 0, 0, 0, 0, &sid));
    return sid;
}

PSID Administrators() {
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID sid = nullptr;
    EXPECT_TRUE(AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS,
                                         0, 0, 0, 0, 0, 0, &sid));
    return sid;
}

// Read the folder's list, add one entry, write the list back: the steps of granting folder access.
DWORD ChangeAccess(const char16_t* folder, PSID trustee, ACCESS_MASK rights, ACCESS_MODE mode) {
    // oldDacl will point into descriptor, so it is not freed by itself, and descriptor has to live
    // until the merge has read it.
    PACL oldDacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD error = GetNamedSecurityInfoW(folder, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                        &oldDacl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) {
        return error;
    }
    EXPLICIT_ACCESS_W access{};
    access.grfAccessPermissions = rights;
    access.grfAccessMode = mode;
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    // With TRUSTEE_IS_SID this field carries the SID's address despite its string type.
    access.Trustee.ptstrName = static_cast<LPWSTR>(trustee);
    PACL newDacl = nullptr;
    error = SetEntriesInAclW(1, &access, oldDacl, &newDacl);
    if (error == ERROR_SUCCESS) {
        error = SetNamedSecurityInfoW(const_cast<LPWSTR>(folder), SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, newDacl, nullptr);
        // The merged list is an allocation of its own, made only when the merge succeeds.
        LocalFree(newDacl);
    }
    LocalFree(descriptor);
    return error;
}

mode_t ModeOf(const char16_t* folder) {
    struct stat st {};
    ::stat(test_files::Host(folder).c_str(), &st);
    // The mask drops the file type bits. If stat fails, the zeroed struct gives mode 0, which no
    // case expects.
    return st.st_mode & 0777;
}

TEST(Security, AccessForAuthenticatedUsersBecomesGroupAndOtherPermissions) {
    struct Case {
        mode_t before;
        ACCESS_MASK rights;
        ACCESS_MODE mode;
        mode_t after;
    };
    // The owner's digit stays 7 throughout, while group and others change together. Granting read
    // and execute to 0700 gives 5 for both, 0755. SET_ACCESS replaces what was there, so 0750 with
    // read alone becomes 0744. Revoking write from 0777 takes 2 from each 7 and leaves 0755.
    const Case cases[] = {
        {0700, GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | DELETE, GRANT_ACCESS, 0777},
        {0700, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, GRANT_ACCESS, 0755},
        {0750, FILE_GENERIC_READ, SET_ACCESS, 0744},
        {0777, GENERIC_WRITE, REVOKE_ACCESS, 0755},
    };
    PSID users = AuthenticatedUsers();
    const char16_t* folder = u"C:\\SecurityGrant";
    test_files::MakeFolder(folder);
    for (const Case& c : cases) {
        ::chmod(test_files::Host(folder).c_str(), c.before);
        EXPECT_EQ(ChangeAccess(folder, users, c.rights, c.mode), ERROR_SUCCESS);
        EXPECT_EQ(ModeOf(folder), c.after) << std::oct << c.before << " " << c.rights;
    }
    FreeSid(users);
}

TEST(Security, RefusesWhatPermissionsCannotExpress) {
    const char16_t* folder = u"C:\\SecurityRefuse";
    test_files::MakeFolder(folder);
    ::chmod(test_files::Host(folder).c_str(), 0700);
    PSID admins = Administrators();
    EXPECT_EQ(ChangeAccess(folder, admins, GENERIC_ALL, GRANT_ACCESS), 1332u); // ERROR_NONE_MAPPED
    // The refusal must come before anything is written, so the mode is still the one set above.
    EXPECT_EQ(ModeOf(folder), 0700u);
    FreeSid(admins);

    PSID users = AuthenticatedUsers();
    // Here the first step, reading the folder's list, already fails, and ChangeAccess returns that
    // error.
    EXPECT_EQ(ChangeAccess(u"C:\\SecurityMissing", users, GENERIC_ALL, GRANT_ACCESS), ERROR_FILE_NOT_FOUND);
    FreeSid(users);
}

TEST(Security, SidsCompareByValue) {
    // Two separate allocations with the same content, so comparing the pointers would not find
    // them equal.
    PSID a = AuthenticatedUsers();
    PSID b = AuthenticatedUsers();
    PSID admins = Administrators();
    EXPECT_TRUE(EqualSid(a, b));
    EXPECT_FALSE(EqualSid(a, admins));
    FreeSid(a);
    FreeSid(b);
    FreeSid(admins);
}

} // namespace
