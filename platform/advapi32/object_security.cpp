#include "platform/advapi32/object_security.h"

#include <cstring>

#include "platform/winapi/errors.h"
#include "platform/kernel32/local_memory.h"

namespace platform {
namespace {

// An object descriptor is a header and its entries, laid out here and nowhere else. The magic
// number tells it from the descriptors of files, which hold permission bits.
constexpr std::uint32_t kMagic = 0x4B4F5344; // "DSOK"
constexpr std::uint32_t kHasDacl = 1;

struct Header {
    std::uint32_t magic;
    std::uint32_t flags;
    std::uint32_t count;
};

struct PackedEntry {
    std::uint8_t allow;
    std::uint8_t trustee;
    std::uint16_t reserved;
    std::uint32_t uid;
    std::uint32_t mask;
};

bool IsTrustee(std::uint8_t value) {
    return value >= static_cast<std::uint8_t>(Trustee::LocalSystem) &&
           value <= static_cast<std::uint8_t>(Trustee::User);
}

} // namespace

DWORD ReadObjectSecurity(const SECURITY_ATTRIBUTES* attributes, ObjectSecurity* security) {
    *security = ObjectSecurity{};
    if (attributes == nullptr || attributes->lpSecurityDescriptor == nullptr) {
        return ERROR_SUCCESS;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(attributes->lpSecurityDescriptor);
    std::uint32_t magic = 0;
    std::memcpy(&magic, bytes, sizeof magic); // first, alone: other descriptors may be this small
    if (magic != kMagic) {
        return ERROR_INVALID_SECURITY_DESCR;
    }
    Header header{};
    std::memcpy(&header, bytes, sizeof header);
    if (header.count > kMaxAccessEntries) {
        return ERROR_INVALID_SECURITY_DESCR;
    }
    if ((header.flags & kHasDacl) == 0) {
        return ERROR_SUCCESS;
    }
    ObjectSecurity read;
    read.useDefault = false;
    for (std::uint32_t i = 0; i < header.count; ++i) {
        PackedEntry packed{};
        std::memcpy(&packed, bytes + sizeof header + i * sizeof packed, sizeof packed);
        if (!IsTrustee(packed.trustee) || packed.allow > 1) {
            return ERROR_INVALID_SECURITY_DESCR;
        }
        read.entries.push_back(
            AccessEntry{packed.allow != 0, static_cast<Trustee>(packed.trustee), packed.uid, packed.mask});
    }
    *security = std::move(read);
    return ERROR_SUCCESS;
}

PSECURITY_DESCRIPTOR MakeObjectSecurityDescriptor(bool hasDacl, const std::vector<AccessEntry>& entries,
                                                  ULONG* size) {
    if (entries.size() > kMaxAccessEntries) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::size_t bytes = sizeof(Header) + entries.size() * sizeof(PackedEntry);
    auto* block = static_cast<std::uint8_t*>(LocalAlloc(LPTR, bytes));
    if (block == nullptr) {
        return nullptr;
    }
    const Header header{kMagic, hasDacl ? kHasDacl : 0, static_cast<std::uint32_t>(entries.size())};
    std::memcpy(block, &header, sizeof header);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PackedEntry packed{static_cast<std::uint8_t>(entries[i].allow ? 1 : 0),
                                 static_cast<std::uint8_t>(entries[i].trustee), 0, entries[i].uid,
                                 entries[i].mask};
        std::memcpy(block + sizeof header + i * sizeof packed, &packed, sizeof packed);
    }
    if (size != nullptr) {
        *size = static_cast<ULONG>(bytes);
    }
    return block;
}

} // namespace platform
