// Parsing SDDL text into a security descriptor: entries, rights, flags and accounts, for
// ConvertStringSecurityDescriptorToSecurityDescriptorW.
#include "platform/advapi32/sddl.h"

#include <optional>
#include <string_view>
#include <vector>

#include "platform/advapi32/object_security.h"
#include "platform/advapi32/security_descriptor.h"
#include "platform/core/entry_guard.h"
#include "platform/core/fail.h"
#include "platform/text/text_helpers.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// Reads the text through string views: Parse cuts it at each part's tag, ParseAcl cuts a list at
// its parentheses, and ParseAce cuts an entry at its semicolons and looks the pieces up in the
// tables below. The first failure ends the parse and travels up as a Win32 error number. What
// survives is a Parsed, from which the exported function has the descriptor built, so the caller's
// pointer is written after the whole text has been accepted. The views point into the caller's
// string, which must stay unchanged during the call.
constexpr DWORD kErrorNoneMapped = 1332;

struct SidName {
    std::u16string_view alias;
    std::u16string_view sid;
    Trustee trustee;
};

// WD is Everyone here but WRITE_DAC in kRightNames. The tables serve different fields of an entry,
// so the two meanings do not collide.
constexpr SidName kSidNames[] = {
    {u"SY", u"S-1-5-18", Trustee::LocalSystem},        {u"BA", u"S-1-5-32-544", Trustee::Administrators},
    {u"AU", u"S-1-5-11", Trustee::AuthenticatedUsers}, {u"WD", u"S-1-1-0", Trustee::Everyone},
    {u"BU", u"S-1-5-32-545", Trustee::Users},
};

struct RightName {
    std::u16string_view letters;
    ACCESS_MASK mask;
};

constexpr RightName kRightNames[] = {
    {u"GA", GENERIC_ALL},  {u"GR", GENERIC_READ}, {u"GW", GENERIC_WRITE}, {u"GX", GENERIC_EXECUTE},
    {u"RC", READ_CONTROL}, {u"SD", DELETE},       {u"WD", WRITE_DAC},     {u"WO", WRITE_OWNER},
};

// Entry flags are checked against these names and then dropped, so adding a name widens what is
// accepted without changing the descriptor.
constexpr std::u16string_view kAceFlagNames[] = {u"CI", u"OI", u"NP", u"IO", u"ID", u"SA", u"FA"};

bool IsSidStart(std::u16string_view text) {
    return text.size() >= 2 && (text[0] == u'S' || text[0] == u's') && text[1] == u'-';
}

// An alias must match exactly, in capitals; a SID may use either case. On failure *error tells an
// unknown account from unreadable text: "XX" and "S-1-5-7" give 1332, while "Guest" or an empty
// field gives ERROR_INVALID_PARAMETER.
std::optional<Trustee> TrusteeOf(std::u16string_view text, DWORD* error) {
    for (const SidName& name : kSidNames) {
        if (text == name.alias || EqualsNoCase(text, name.sid)) {
            return name.trustee;
        }
    }
    // A well-formed SID, or alias, that names an account the host does not have.
    *error = IsSidStart(text) || text.size() == 2 ? kErrorNoneMapped : ERROR_INVALID_PARAMETER;
    return std::nullopt;
}

// A leading digit selects the numeric form, which also covers "0x..." because that starts with 0.
// Otherwise the text is read two letters at a time and the masks are combined: "GRGW" gives
// GENERIC_READ | GENERIC_WRITE. Empty text, an odd length or one unknown pair refuses the whole
// field.
std::optional<ACCESS_MASK> RightsOf(std::u16string_view text) {
    if (!text.empty() && text[0] >= u'0' && text[0] <= u'9') {
        return ParseNumber32(text);
    }
    if (text.empty() || text.size() % 2 != 0) {
        return std::nullopt;
    }
    ACCESS_MASK mask = 0;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const std::u16string_view letters = text.substr(i, 2);
        bool known = false;
        for (const RightName& right : kRightNames) {
            if (letters == right.letters) {
                mask |= right.mask;
                known = true;
            }
        }
        if (!known) {
            return std::nullopt;
        }
    }
    return mask;
}

// Empty text is valid, since an entry may have no flags; "CIOI" passes as two pairs.
bool AceFlagsValid(std::u16string_view text) {
    if (text.size() % 2 != 0) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); i += 2) {
        bool known = false;
        for (std::u16string_view flag : kAceFlagNames) {
            known = known || text.substr(i, 2) == flag;
        }
        if (!known) {
            return false;
        }
    }
    return true;
}

// Empty fields are kept, so positions stay fixed: "A;;GA;;;SY" gives "A", "", "GA", "", "", "SY".
// The result has at least one field, even for empty text.
std::vector<std::u16string_view> SplitFields(std::u16string_view text) {
    std::vector<std::u16string_view> fields;
    for (;;) {
        const std::size_t semicolon = text.find(u';');
        // Without a semicolon left, find returns npos and substr takes the rest as the last field.
        fields.push_back(text.substr(0, semicolon));
        if (semicolon == std::u16string_view::npos) {
            return fields;
        }
        text.remove_prefix(semicolon + 1);
    }
}

// One entry: "type;flags;rights;object;inherited object;account".
DWORD ParseAce(std::u16string_view text, AccessEntry& entry) {
    const std::vector<std::u16string_view> fields = SplitFields(text);
    // The size test must come first, because the tests after it index the fields. The object
    // fields have to be present but empty.
    if (fields.size() != 6 || (fields[0] != u"A" && fields[0] != u"D") || !AceFlagsValid(fields[1]) ||
        !fields[3].empty() || !fields[4].empty()) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::optional<ACCESS_MASK> rights = RightsOf(fields[2]);
    if (!rights) {
        return ERROR_INVALID_PARAMETER;
    }
    DWORD error = ERROR_SUCCESS;
    const std::optional<Trustee> trustee = TrusteeOf(fields[5], &error);
    if (!trustee) {
        return error;
    }
    // The caller's entry is written once every field has been accepted, so a refused one leaves it
    // untouched.
    entry = AccessEntry{fields[0] == u"A", *trustee, 0, *rights};
    return ERROR_SUCCESS;
}

// The entries of a list: "(ace)(ace)..." after its flags; kept only when keep is set.
DWORD ParseAcl(std::u16string_view text, bool keep, std::vector<AccessEntry>& entries) {
    const std::size_t first = text.find(u'(');
    const std::u16string_view flags = text.substr(0, first);
    if (keep) {
        // P advances by one character and AI or AR by two, so "PAI" reads as P, then AI. The loop
        // has no step of its own; each accepted flag must move i forward.
        for (std::size_t i = 0; i < flags.size();) {
            if (flags.substr(i, 2) == u"AI" || flags.substr(i, 2) == u"AR") {
                i += 2;
            } else if (flags[i] == u'P') {
                ++i;
            } else {
                return ERROR_INVALID_PARAMETER;
            }
        }
    }
    // A list without entries has no parenthesis; the whole text was flags, and nothing is left for
    // the loop.
    text.remove_prefix(first == std::u16string_view::npos ? text.size() : first);
    while (!text.empty()) {
        const std::size_t close = text.find(u')');
        if (text[0] != u'(' || close == std::u16string_view::npos) {
            return ERROR_INVALID_PARAMETER;
        }
        // A list that is not kept still needs its parentheses paired, but the text between them
        // goes unread, so audit entries that ParseAce would refuse can pass.
        if (keep) {
            // A list over the limit is refused as a whole rather than cut short, which could lose
            // a deny entry.
            if (entries.size() == kMaxAccessEntries) {
                return ERROR_INVALID_PARAMETER;
            }
            AccessEntry entry{};
            if (const DWORD error = ParseAce(text.substr(1, close - 1), entry); error != ERROR_SUCCESS) {
                return error;
            }
            entries.push_back(entry);
        }
        text.remove_prefix(close + 1);
    }
    return ERROR_SUCCESS;
}

// The text of each part ("O:", "G:", "D:", "S:") up to the next part's tag.
std::size_t NextPart(std::u16string_view text) {
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'(') {
            ++depth;
        } else if (text[i] == u')') {
            --depth;
        } else if (depth == 0 && i + 1 < text.size() && text[i + 1] == u':' &&
                   (text[i] == u'O' || text[i] == u'G' || text[i] == u'D' || text[i] == u'S')) {
            return i;
        }
    }
    return text.size();
}

// hasDacl is separate from entries because "D:" with no entries is a list that is present and
// empty, unlike text with no "D:" part.
struct Parsed {
    bool hasDacl = false;
    std::vector<AccessEntry> entries;
};

DWORD Parse(std::u16string_view text, Parsed& parsed) {
    bool seen[4] = {};
    while (!text.empty()) {
        if (text.size() < 2 || text[1] != u':') {
            return ERROR_INVALID_PARAMETER;
        }
        const char16_t tag = text[0];
        if (tag != u'O' && tag != u'G' && tag != u'D' && tag != u'S') {
            return ERROR_INVALID_PARAMETER;
        }
        // The tag is removed before NextPart runs; otherwise it would find this same tag at index
        // 0 and return an empty body.
        text.remove_prefix(2);
        const std::size_t end = NextPart(text);
        const std::u16string_view body = text.substr(0, end);
        text.remove_prefix(end);
        const int index = tag == u'O' ? 0 : tag == u'G' ? 1 : tag == u'D' ? 2 : 3;
        // Parts may come in any order, but a repeated one is refused; a second "D:" would
        // otherwise append its entries to the first list.
        if (seen[index]) {
            return ERROR_INVALID_PARAMETER;
        }
        seen[index] = true;
        DWORD error = ERROR_SUCCESS;
        if (tag == u'O' || tag == u'G') {
            // The owner or group must name a known account, though the trustee found is discarded.
            if (!TrusteeOf(body, &error)) {
                return error;
            }
        } else if (tag == u'D') {
            parsed.hasDacl = true;
            error = ParseAcl(body, true, parsed.entries);
        } else {
            std::vector<AccessEntry> ignored;
            error = ParseAcl(body, false, ignored);
        }
        if (error != ERROR_SUCCESS) {
            return error;
        }
    }
    return ERROR_SUCCESS;
}

} // namespace
} // namespace platform

BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR StringSecurityDescriptor,
                                                          DWORD StringSDRevision,
                                                          PSECURITY_DESCRIPTOR* SecurityDescriptor,
                                                          ULONG* SecurityDescriptorSize) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        if (StringSecurityDescriptor == nullptr || SecurityDescriptor == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (StringSDRevision != SDDL_REVISION_1) {
            SetLastError(ERROR_UNKNOWN_REVISION);
            return FALSE;
        }
        platform::Parsed parsed;
        if (const DWORD error = platform::Parse(
                std::u16string_view(StringSecurityDescriptor, platform::WideLength(StringSecurityDescriptor)),
                parsed);
            error != ERROR_SUCCESS) {
            return platform::Fail(error);
        }
        PSECURITY_DESCRIPTOR descriptor =
            platform::MakeObjectSecurityDescriptor(parsed.hasDacl, parsed.entries, SecurityDescriptorSize);
        // The last error is left as the builder left it, and *SecurityDescriptor is not written.
        if (descriptor == nullptr) {
            return FALSE;
        }
        *SecurityDescriptor = descriptor;
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    });
}
