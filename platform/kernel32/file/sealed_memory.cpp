// A memfd of a fixed size, sealed once it has it.
#include "platform/kernel32/file/sealed_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/win32_error.h"
#include "platform/kernel32/file/host_memory.h"

namespace platform {

UniqueFd CreateSealedMemory(std::uint64_t size, DWORD* error) {
    // The memory is given on first touch; a section larger than the host could never give it.
    if (size > HostMemoryBytes()) {
        *error = ERROR_NOT_ENOUGH_MEMORY;
        return UniqueFd();
    }
    UniqueFd memory(::memfd_create("krn-section", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (memory.Get() < 0 || ::ftruncate(memory.Get(), static_cast<off_t>(size)) != 0) {
        *error = errno == EFBIG || errno == EINVAL ? ERROR_NOT_ENOUGH_MEMORY : Win32ErrorFromErrno(errno);
        return UniqueFd();
    }
    // F_SEAL_SEAL last, so that nobody can lift or add seals afterwards either.
    if (::fcntl(memory.Get(), F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
        *error = Win32ErrorFromErrno(errno);
        return UniqueFd();
    }
    *error = ERROR_SUCCESS;
    return memory;
}

} // namespace platform
