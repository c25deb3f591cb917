// GetNativeSystemInfo.
#include "platform/kernel32/system_info.h"

#include <unistd.h>

namespace {

constexpr DWORD kProcessorAmdX8664 = 8664;
constexpr DWORD kAllocationGranularity = 65536;

} // namespace

void GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
    if (lpSystemInfo == nullptr) {
        return;
    }
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf answers -1 when it cannot tell, so both readings are checked for > 0 below and fall
    // back to a 4096-byte page and one processor.
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    *lpSystemInfo = SYSTEM_INFO{};
    lpSystemInfo->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    lpSystemInfo->dwPageSize = pageSize > 0 ? static_cast<DWORD>(pageSize) : 4096;
    lpSystemInfo->lpMinimumApplicationAddress =
        reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(0x10000));
    lpSystemInfo->lpMaximumApplicationAddress =
        reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(0x00007FFFFFFEFFFFULL));
    lpSystemInfo->dwNumberOfProcessors = processors > 0 ? static_cast<DWORD>(processors) : 1;
    const DWORD maskBits = lpSystemInfo->dwNumberOfProcessors < 64 ? lpSystemInfo->dwNumberOfProcessors : 64;
    // Bit n stands for processor n: 8 processors give (1 << 8) - 1 = 0xFF. Shifting a 64-bit value
    // by 64 is undefined in C++, so 64 takes the all-ones branch. With more than 64 processors the
    // mask is full while dwNumberOfProcessors still holds the real count.
    lpSystemInfo->dwActiveProcessorMask = maskBits == 64 ? ~DWORD_PTR{0} : ((DWORD_PTR{1} << maskBits) - 1);
    lpSystemInfo->dwProcessorType = kProcessorAmdX8664;
    lpSystemInfo->dwAllocationGranularity = kAllocationGranularity;
    lpSystemInfo->wProcessorLevel = 6;
}
