// GetFileVersionInfoSizeW, GetFileVersionInfoW and VerQueryValueW over a module file's version block.
#include "platform/version/version_info.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/entry_guard.h"
#include "platform/kernel32/file/files.h"
#include "platform/kernel32/loader/elf_section.h"
#include "platform/kernel32/loader/module_search.h"
#include "platform/version/version_record.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

constexpr DWORD kErrorResourceTypeNotFound = 1813;

// The file's version block, or the error that explains why there is none.
DWORD LoadVersionBlock(LPCWSTR fileName, std::vector<BYTE>& block) {
    if (fileName == nullptr || *fileName == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::string host = FindModuleFile(fileName);
    if (host.empty()) {
        return ERROR_FILE_NOT_FOUND;
    }
    std::string section;
    switch (ReadElfSection(host, kVersionRecordSection, kMaxVersionRecordBytes, section)) {
    case ElfSectionResult::Found:
        break;
    case ElfSectionResult::NotElf:
        return ERROR_BAD_FORMAT;
    case ElfSectionResult::NoSection:
        return kErrorResourceTypeNotFound;
    case ElfSectionResult::Unreadable:
        return FileErrorFromErrno(errno, host);
    }
    const auto record = ParseVersionRecord(section);
    if (!record) {
        return kErrorResourceTypeNotFound;
    }
    block = BuildVersionBlock(*record);
    return ERROR_SUCCESS;
}

} // namespace
} // namespace platform

DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
    return platform::GuardLastError(0, [&]() -> DWORD {
        if (lpdwHandle != nullptr) {
            *lpdwHandle = 0;
        }
        std::vector<BYTE> block;
        if (const DWORD error = platform::LoadVersionBlock(lptstrFilename, block); error != ERROR_SUCCESS) {
            SetLastError(error);
            return 0;
        }
        return static_cast<DWORD>(block.size());
    });
}

BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD /*dwHandle*/, DWORD dwLen, LPVOID lpData) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        if (lpData == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        std::vector<BYTE> block;
        if (const DWORD error = platform::LoadVersionBlock(lptstrFilename, block); error != ERROR_SUCCESS) {
            SetLastError(error);
            return FALSE;
        }
        if (dwLen < block.size()) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        std::memcpy(lpData, block.data(), block.size());
        return TRUE;
    });
}

BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        if (lpSubBlock == nullptr || lplpBuffer == nullptr || puLen == nullptr) {
            return FALSE;
        }
        return platform::QueryVersionBlock(pBlock, lpSubBlock, lplpBuffer, puLen) ? TRUE : FALSE;
    });
}
