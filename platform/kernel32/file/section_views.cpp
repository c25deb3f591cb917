// MapViewOfFile and UnmapViewOfFile: the process's table of mapped views. Each view holds its
// section, so the section outlives its handle while it is mapped.
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>

#include "platform/core/entry_guard.h"
#include "platform/core/handle_table.h"
#include "platform/kernel32/file/file_mappings.h"
#include "platform/kernel32/file/section.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// Maps sections into the process with mmap and finds them again when they are to be unmapped.
// MapViewOfFile checks the handle, the access, the alignment and the range in that order, maps the
// memory shared, and records the view in one process-wide table keyed by base address.
// UnmapViewOfFile hands its address to that table, which looks up the view around it, unmaps it
// and gives up the section reference. One mutex guards the table.
constexpr std::uint64_t kAllocationGranularity = 65536;

struct View {
    std::size_t length;
    std::shared_ptr<Section> section;
};

class ViewTable {
public:
    static ViewTable& Instance() {
        static auto* table = new ViewTable; // views may be unmapped by threads that outlive main
        return *table;
    }

    void Add(void* base, View view) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_views.emplace(reinterpret_cast<std::uintptr_t>(base), std::move(view));
    }

    // Unmaps the view that holds the address; false when none does.
    bool Remove(const void* address) {
        std::shared_ptr<Section> section; // released outside the lock: it may call the server
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto at = reinterpret_cast<std::uintptr_t>(address);
            // The first view that starts beyond the address. Views do not overlap, so only the one
            // before it can hold the address; begin() means that no view starts at or below it.
            auto found = m_views.upper_bound(at);
            if (found == m_views.begin()) {
                return false;
            }
            --found;
            // The subtraction cannot wrap, as the view starts at or below the address. The length
            // is the one mapped, not rounded up to pages: in a 16-byte view, base + 3 is found and
            // base + 16 is not.
            if (at - found->first >= found->second.length) {
                return false;
            }
            ::munmap(reinterpret_cast<void*>(found->first), found->second.length);
            section = std::move(found->second.section);
            // Erased under the same lock as the munmap: the kernel may give the freed address to
            // another thread's mmap at once, and the emplace in Add would drop that new view if
            // the old key were still there.
            m_views.erase(found);
        }
        return true;
    }

private:
    std::mutex m_mutex;
    std::map<std::uintptr_t, View> m_views;
};

} // namespace
} // namespace platform

LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                     DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
    return platform::GuardLastError(nullptr, [&]() -> LPVOID {
        auto mapping = platform::HandleTable::Instance().LookupAs<platform::FileMapping>(hFileMappingObject);
        if (mapping == nullptr) {
            return nullptr;
        }
        const std::shared_ptr<platform::Section>& section = mapping->GetSection();
        const ACCESS_MASK wanted = dwDesiredAccess & (FILE_MAP_READ | FILE_MAP_WRITE);
        if (wanted == 0 || (dwDesiredAccess & ~FILE_MAP_ALL_ACCESS) != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        if ((wanted & ~section->Access()) != 0 || section->Descriptor() < 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        const std::uint64_t offset = (static_cast<std::uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
        if (offset % platform::kAllocationGranularity != 0) {
            SetLastError(ERROR_MAPPED_ALIGNMENT);
            return nullptr;
        }
        // Testing the offset first keeps the subtraction from wrapping, and comparing with what
        // remains avoids a sum that could overflow. In 131072 bytes at offset 65536, a view of
        // 65536 bytes fits and one of 65537 does not.
        if (offset >= section->Size() || dwNumberOfBytesToMap > section->Size() - offset) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        // Zero asks for everything from the offset to the end, which is at least one byte after
        // the check above.
        const std::size_t length = dwNumberOfBytesToMap != 0
                                       ? dwNumberOfBytesToMap
                                       : static_cast<std::size_t>(section->Size() - offset);
        const int protection = (wanted & FILE_MAP_WRITE) != 0 ? PROT_READ | PROT_WRITE : PROT_READ;
        void* base = ::mmap(nullptr, length, protection, MAP_SHARED, section->Descriptor(),
                            static_cast<off_t>(offset));
        if (base == MAP_FAILED) {
            SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        try {
            platform::ViewTable::Instance().Add(base, platform::View{length, section});
        } catch (...) {
            ::munmap(base, length); // a view that could not be recorded could never be unmapped
            throw;
        }
        SetLastError(ERROR_SUCCESS);
        return base;
    });
}

BOOL UnmapViewOfFile(LPCVOID lpBaseAddress) {
    if (!platform::ViewTable::Instance().Remove(lpBaseAddress)) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    return TRUE;
}
