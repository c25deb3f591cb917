// SDDL text to object security descriptors: what is kept of each entry, and the texts refused.
#include <gtest/gtest.h>

#include <vector>

#include "platform/advapi32/object_security.h"
#include "platform/advapi32/sddl.h"
#include "platform/advapi32/security.h"
#include "platform/advapi32/security_descriptor.h"
#include "platform/kernel32/local_memory.h"
#include "platform/kernel32/sync/events.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"

namespace {

using platform::AccessEntry;
using platform::Trustee;

// The entries of the descriptor that the text gives, through the path that creates use.
DWORD Convert(const char16_t* text, platform::ObjectSecurity* security) {
    // Runs both stages, text to descriptor and descriptor to entries, and returns the error of
    // whichever fails first. The descriptor is freed before returning, so callers look only at
    // what was copied into security.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &descriptor, nullptr)) {
        return GetLastError();
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const DWORD error = platform::ReadObjectSecurity(&attributes, security);
    LocalFree(descriptor);
    return error;
}

TEST(SddlTest, EntriesKeepOrderRightsAndAccounts) {
    platform::ObjectSecurity security;
    ASSERT_EQ(ERROR_SUCCESS,
              Convert(u"O:SYG:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100002;;;AU)(D;CIOI;GRGW;;;WD)"
                      u"(A;;1048576;;;S-1-5-32-545)S:(ML;;NW;;;LW)",
                      &security));
    EXPECT_FALSE(security.useDefault);
    // The expected masks follow from the text: 0x00100002 is SYNCHRONIZE plus bit 2, 1048576 is
    // 0x100000 and so SYNCHRONIZE alone, and GRGW joins two generic rights. S-1-5-32-545 is read
    // as Users. The owner, the group, the P flag, the inheritance flags and the S: part leave no
    // trace in the entries.
    const std::vector<AccessEntry> expected{
        {true, Trustee::LocalSystem, 0, GENERIC_ALL},
        {true, Trustee::Administrators, 0, GENERIC_ALL},
        {true, Trustee::AuthenticatedUsers, 0, SYNCHRONIZE | 0x2},
        {false, Trustee::Everyone, 0, GENERIC_READ | GENERIC_WRITE},
        {true, Trustee::Users, 0, SYNCHRONIZE},
    };
    EXPECT_EQ(expected, security.entries);

    // The same object is used again, so the conversion must also clear the five entries of the
    // previous text.
    ASSERT_EQ(ERROR_SUCCESS, Convert(u"D:", &security));
    EXPECT_FALSE(security.useDefault) << "an empty list grants nobody anything";
    EXPECT_TRUE(security.entries.empty());
    ASSERT_EQ(ERROR_SUCCESS, Convert(u"O:BA", &security));
    EXPECT_TRUE(security.useDefault) << "without a list the object gets the default one";
}

// Two kinds of refusal are told apart. Text that breaks the syntax or asks for something
// unsupported gives ERROR_INVALID_PARAMETER; an account that is well written but has no
// counterpart here gives 1332 (ERROR_NONE_MAPPED). The mask 0x100000000 is one more than 32 bits
// can hold.
TEST(SddlTest, TextsItRefuses) {
    const struct {
        const char16_t* text;
        DWORD error;
    } cases[] = {
        {u"D:(A;;GA;;;SY", ERROR_INVALID_PARAMETER},
        {u"D:(X;;GA;;;SY)", ERROR_INVALID_PARAMETER},
        {u"D:(A;;QQ;;;SY)", ERROR_INVALID_PARAMETER},
        {u"D:(A;;GA;;;SY;x)", ERROR_INVALID_PARAMETER},
        {u"D:(OA;;GA;1234;;SY)", ERROR_INVALID_PARAMETER},
        {u"D:NO_ACCESS_CONTROL", ERROR_INVALID_PARAMETER},
        {u"D:(A;;GA;;;S-1-5-21-1-2-3-1001)", 1332},
        {u"D:(A;;GA;;;LA)", 1332},
        {u"D:(A;;0x100000000;;;SY)", ERROR_INVALID_PARAMETER},
        {u"D:(A;;GA;;;SY)D:(A;;GA;;;SY)", ERROR_INVALID_PARAMETER},
        {u"X:", ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        // A fresh object for each text, so that no case sees the entries of an earlier one.
        platform::ObjectSecurity security;
        EXPECT_EQ(c.error, Convert(c.text, &security)) << platform::Utf16ToUtf8(c.text);
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The text is one that converts under SDDL_REVISION_1, so the revision 2 alone causes the
    // error 1305 (ERROR_UNKNOWN_REVISION).
    EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:", 2, &descriptor, nullptr));
    EXPECT_EQ(1305u, GetLastError());
}

TEST(SddlTest, OnlyObjectDescriptorsServeObjects) {
    // A file's descriptor (security.h) is a valid one, but its list names OWNER RIGHTS, which has
    // no meaning for a named object: a create refuses it.
    PSECURITY_DESCRIPTOR fileDescriptor = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, GetNamedSecurityInfoW(u"C:\\", SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                                   nullptr, nullptr, nullptr, nullptr, &fileDescriptor));
    // Shows that the layout is sound, so the refusals below come from the account in the list and
    // not from a malformed record.
    EXPECT_TRUE(IsValidSecurityDescriptor(fileDescriptor));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, fileDescriptor, FALSE};
    platform::ObjectSecurity security;
    EXPECT_EQ(ERROR_INVALID_SECURITY_DESCR, platform::ReadObjectSecurity(&attributes, &security));
    // The create passes on the same error that ReadObjectSecurity gives when called directly.
    EXPECT_EQ(nullptr, CreateEventW(&attributes, TRUE, FALSE, u"Local\\refused"));
    EXPECT_EQ(ERROR_INVALID_SECURITY_DESCR, GetLastError());
    LocalFree(fileDescriptor);
}

} // namespace
