// SectionObject: the sealed memory of a named section, and a descriptor for each holder by its access.
#include "platform/server/section_object.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/core/win32_error.h"
#include "platform/kernel32/file/file_mappings.h"
#include "platform/kernel32/file/sealed_memory.h"
#include "platform/winapi/errors.h"

namespace platform::server {

std::shared_ptr<SectionObject> SectionObject::Create(std::uint64_t size, std::vector<AccessEntry> accessList,
                                                     std::uint32_t ownerUid, DWORD* error) {
    if (size == 0) {
        *error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    UniqueFd memory = CreateSealedMemory(size, error);
    if (memory.Get() < 0) {
        return nullptr;
    }
    return std::make_shared<SectionObject>(std::move(memory), size, std::move(accessList), ownerUid);
}

UniqueFd SectionObject::DescriptorFor(ACCESS_MASK access) const {
    if ((access & SECTION_MAP_WRITE) != 0) {
        return UniqueFd(::fcntl(m_memory.Get(), F_DUPFD_CLOEXEC, 0));
    }
    if ((access & SECTION_MAP_READ) != 0) {
        // A new open of the same memory, read-only: mapping it writable fails.
        const std::string path = "/proc/self/fd/" + std::to_string(m_memory.Get());
        return UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    }
    return UniqueFd();
}

} // namespace platform::server
