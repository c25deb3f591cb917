// CreateFileMappingW and OpenFileMappingW over unnamed memfd sections and named ones the server holds, and
// the owner and size of a section.
#include "platform/kernel32/file/file_mappings.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/entry_guard.h"
#include "platform/core/handle_table.h"
#include "platform/core/server_client/server_connection.h"
#include "platform/core/server_client/server_holding.h"
#include "platform/core/win32_error.h"
#include "platform/kernel32/file/sealed_memory.h"
#include "platform/kernel32/file/section.h"
#include "platform/kernel32/named_object_security.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// Both kinds of section end here: the section is wrapped in a FileMapping, which the handle table
// then holds. The last error is set on success as well, since it is the only way a caller learns
// that a named section was already there.
HANDLE InsertMapping(std::shared_ptr<Section> section, bool existed) {
    HANDLE handle = HandleTable::Instance().Insert(std::make_shared<FileMapping>(std::move(section)));
    if (handle != nullptr) {
        // ERROR_SUCCESS overwrites any older value, so a stale ERROR_ALREADY_EXISTS cannot make a
        // new section look like an existing one.
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    }
    return handle;
}

// No server is involved: the section owns the memory's descriptor, records the process's real uid
// as its owner and grants full access. It is new each time, hence the fixed false for existed.
HANDLE CreateUnnamed(std::uint64_t size) {
    DWORD error = ERROR_SUCCESS;
    UniqueFd memory = CreateSealedMemory(size, &error);
    if (memory.Get() < 0) {
        SetLastError(error);
        return nullptr;
    }
    return InsertMapping(std::make_shared<Section>(std::move(memory), size, ::getuid(), FILE_MAP_ALL_ACCESS),
                         false);
}

// Takes over the holding, which then lives inside the section. A null holding becomes a null
// handle, and no error is set here for it.
HANDLE InsertHeld(std::unique_ptr<ServerHolding> holding) {
    if (holding == nullptr) {
        return nullptr;
    }
    // Read before the next line moves the holding away; afterwards the pointer is null.
    const bool existed = holding->Info().existed;
    return InsertMapping(std::make_shared<Section>(std::move(holding)), existed);
}

} // namespace

// On failure uid is left unwritten, so callers must test the result before using it.
bool GetSectionOwnerUid(HANDLE section, std::uint32_t* uid) {
    auto mapping = HandleTable::Instance().LookupAs<FileMapping>(section);
    if (mapping == nullptr) {
        return false;
    }
    *uid = mapping->GetSection()->OwnerUid();
    return true;
}

bool GetSectionSize(HANDLE section, std::uint64_t* size) {
    auto mapping = HandleTable::Instance().LookupAs<FileMapping>(section);
    if (mapping == nullptr) {
        return false;
    }
    *size = mapping->GetSection()->Size();
    return true;
}

} // namespace platform

HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                          DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName) {
    return platform::GuardLastError(nullptr, [&]() -> HANDLE {
        if (hFile != INVALID_HANDLE_VALUE) {
            SetLastError(ERROR_NOT_SUPPORTED); // only memory-backed sections are offered
            return nullptr;
        }
        // The high half is widened before the shift, because shifting a 32-bit value by 32 is
        // undefined. High 1 and low 0x1000 give 0x100001000 bytes.
        const std::uint64_t size = (static_cast<std::uint64_t>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
        // SEC_COMMIT is masked out, so 0x08000004 passes just as 0x04 does; any other bit, or a
        // different protection, is refused.
        if ((flProtect & ~SEC_COMMIT) != PAGE_READWRITE || size == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // An empty name counts as no name. The security attributes are not looked at on this path.
        if (lpName == nullptr || *lpName == 0) {
            return platform::CreateUnnamed(size);
        }
        platform::protocol::CreateSectionRequest request;
        request.name.assign(lpName, platform::WideLength(lpName));
        request.size = size;
        // Unusable attributes end the call before anything is asked of the server.
        if (const DWORD error = platform::ReadNamedObjectSecurity(lpFileMappingAttributes, &request.security);
            error != ERROR_SUCCESS) {
            SetLastError(error);
            return nullptr;
        }
        return platform::InsertHeld(platform::ServerHolding::Hold(request));
    });
}

HANDLE OpenFileMappingW(DWORD dwDesiredAccess, BOOL, LPCWSTR lpName) {
    return platform::GuardLastError(nullptr, [&]() -> HANDLE {
        // Unlike in CreateFileMappingW, a null name is an error here, as there is nothing to open
        // without one.
        if (lpName == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        platform::protocol::OpenObjectRequest request;
        // Events and semaphores share the namespace, so the request says which kind of object the
        // name has to be.
        request.kind = platform::protocol::ObjectKind::Section;
        request.name.assign(lpName, platform::WideLength(lpName));
        request.access = dwDesiredAccess;
        return platform::InsertHeld(platform::HoldOpenedObject(request));
    });
}
