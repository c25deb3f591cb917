// The host's physical memory: the bound on a memory-backed section, whose pages the host gives
// only when they are first touched.
#pragma once

#include <unistd.h>

#include <cstdint>

namespace platform {

inline std::uint64_t HostMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0
               ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)
               : 0;
}

} // namespace platform
