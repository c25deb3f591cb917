// SysAllocString, SysAllocStringLen, SysAllocStringByteLen, their lengths and SysFreeString.
#include "platform/oleaut32/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/text/unicode.h"

namespace {

// Layout: a 32-bit byte count, the text, then two zero bytes so the text is also terminated.
constexpr std::size_t kHeader = sizeof(std::uint32_t);
constexpr std::size_t kTerminator = sizeof(OLECHAR);

BSTR AllocateBytes(const void* source, UINT byteCount) {
    if (byteCount > std::numeric_limits<std::uint32_t>::max() - kHeader - kTerminator - 1) {
        return nullptr;
    }
    // One extra byte keeps an odd byte count terminated by a whole zero character.
    // Each byte is written once: the text copied, or zeros when there is none to copy.
    auto* block = static_cast<BYTE*>(std::malloc(kHeader + byteCount + kTerminator + 1));
    if (block == nullptr) {
        return nullptr;
    }
    const std::uint32_t length = byteCount;
    std::memcpy(block, &length, kHeader);
    if (source != nullptr && byteCount > 0) {
        std::memcpy(block + kHeader, source, byteCount);
    } else {
        std::memset(block + kHeader, 0, byteCount);
    }
    std::memset(block + kHeader + byteCount, 0, kTerminator + 1);
    return reinterpret_cast<BSTR>(block + kHeader);
}

BYTE* BlockOf(BSTR bstr) {
    return reinterpret_cast<BYTE*>(bstr) - kHeader;
}

} // namespace

BSTR SysAllocString(const OLECHAR* psz) {
    if (psz == nullptr) {
        return nullptr;
    }
    return SysAllocStringLen(psz, static_cast<UINT>(platform::WideLength(psz)));
}

BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch) {
    if (cch > std::numeric_limits<UINT>::max() / sizeof(OLECHAR)) {
        return nullptr;
    }
    return AllocateBytes(pch, cch * static_cast<UINT>(sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) {
    return AllocateBytes(psz, len);
}

UINT SysStringByteLen(BSTR bstr) {
    if (bstr == nullptr) {
        return 0;
    }
    std::uint32_t length = 0;
    std::memcpy(&length, BlockOf(bstr), kHeader);
    return length;
}

UINT SysStringLen(BSTR bstr) {
    return static_cast<UINT>(SysStringByteLen(bstr) / sizeof(OLECHAR));
}

void SysFreeString(BSTR bstr) {
    if (bstr != nullptr) {
        std::free(BlockOf(bstr));
    }
}
