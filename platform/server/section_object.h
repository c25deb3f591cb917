// A named section: a memfd that the server keeps, so that the memory outlives its creator while
// anyone holds it. Each holder gets a descriptor of its own, opened read-only unless the holding
// may write, so that a holder cannot map more than its access allows.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/unique_fd.h"
#include "platform/server/named_object.h"
#include "platform/winapi/types.h"

namespace platform::server {

class SectionObject final : public NamedObject {
public:
    // The section, or null with the Win32 error: ERROR_NOT_ENOUGH_MEMORY for a size beyond the
    // host's memory.
    static std::shared_ptr<SectionObject> Create(std::uint64_t size, std::vector<AccessEntry> accessList,
                                                 std::uint32_t ownerUid, DWORD* error);

    SectionObject(UniqueFd memory, std::uint64_t size, std::vector<AccessEntry> accessList,
                  std::uint32_t ownerUid)
        : NamedObject(protocol::ObjectKind::Section, std::move(accessList), ownerUid),
          m_memory(std::move(memory)), m_size(size) {}

    std::uint64_t Size() const { return m_size; }

    // A descriptor for a holding with the access; invalid for one that may map nothing or when
    // no descriptor can be had.
    UniqueFd DescriptorFor(ACCESS_MASK access) const;

private:
    UniqueFd m_memory;
    const std::uint64_t m_size;
};

} // namespace platform::server
