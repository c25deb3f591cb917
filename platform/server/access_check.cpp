// The generic mappings of events, semaphores and sections, and the ordered check of an access list against an
// account.
#include "platform/server/access_check.h"

#include "platform/kernel32/file/file_mappings.h"
#include "platform/kernel32/sync/events.h"
#include "platform/kernel32/sync/semaphores.h"

namespace platform::server {
namespace {

constexpr ACCESS_MASK kStandardRead = READ_CONTROL;
constexpr ACCESS_MASK kStandardWrite = READ_CONTROL;
constexpr ACCESS_MASK kStandardExecute = READ_CONTROL;
constexpr ACCESS_MASK kQueryState = 0x0001;
constexpr ACCESS_MASK kModifyState = 0x0002;

constexpr GenericMapping kEventMapping{kStandardRead | kQueryState, kStandardWrite | kModifyState,
                                       kStandardExecute | SYNCHRONIZE, EVENT_ALL_ACCESS};
constexpr GenericMapping kSemaphoreMapping{kStandardRead | kQueryState, kStandardWrite | kModifyState,
                                           kStandardExecute | SYNCHRONIZE, SEMAPHORE_ALL_ACCESS};
constexpr GenericMapping kSectionMapping{kStandardRead | SECTION_QUERY | SECTION_MAP_READ,
                                         kStandardWrite | SECTION_MAP_WRITE,
                                         kStandardExecute | SECTION_MAP_EXECUTE, SECTION_ALL_ACCESS};

} // namespace

const GenericMapping& GenericMappingOf(protocol::ObjectKind kind) {
    switch (kind) {
    case protocol::ObjectKind::Semaphore:
        return kSemaphoreMapping;
    case protocol::ObjectKind::Section:
        return kSectionMapping;
    case protocol::ObjectKind::Event:
        break;
    }
    return kEventMapping;
}

ACCESS_MASK MapGenericRights(ACCESS_MASK mask, const GenericMapping& mapping) {
    ACCESS_MASK mapped = mask & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    if ((mask & GENERIC_READ) != 0) {
        mapped |= mapping.read;
    }
    if ((mask & GENERIC_WRITE) != 0) {
        mapped |= mapping.write;
    }
    if ((mask & GENERIC_EXECUTE) != 0) {
        mapped |= mapping.execute;
    }
    if ((mask & GENERIC_ALL) != 0) {
        mapped |= mapping.all;
    }
    return mapped;
}

bool AccessGranted(const std::vector<AccessEntry>& list, ACCESS_MASK desired, const GenericMapping& mapping,
                   const Account& account) {
    ACCESS_MASK missing = desired;
    for (const AccessEntry& entry : list) {
        if (missing == 0) {
            break;
        }
        if (!account.Matches(entry.trustee, entry.uid)) {
            continue;
        }
        const ACCESS_MASK rights = MapGenericRights(entry.mask, mapping);
        if (!entry.allow) {
            if ((rights & missing) != 0) {
                return false;
            }
            continue;
        }
        missing &= ~rights;
    }
    return missing == 0;
}

std::vector<AccessEntry> DefaultAccessList(const Account& creator) {
    return {AccessEntry{true, Trustee::User, creator.uid, GENERIC_ALL},
            AccessEntry{true, Trustee::LocalSystem, 0, GENERIC_ALL}};
}

} // namespace platform::server
