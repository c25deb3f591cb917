// File mappings backed by memory (sections): CreateFileMappingW on INVALID_HANDLE_VALUE,
// OpenFileMappingW, MapViewOfFile and UnmapViewOfFile. An unnamed section is a memfd of the
// process; a named one belongs to the platform server, which passes each holder the memfd, read-only
// unless the holder may write. A section lives while a handle or a view holds it, and its name
// lives as long, in any process.
//
// A section records the user who created it. Its default security (no SECURITY_ATTRIBUTES) lets
// only that user and LocalSystem (root) open it by name, so an ordinary user cannot open another
// user's section, while the service account can; GetSectionOwnerUid tells the service whose a
// section is. Names follow named_objects.h, and share the namespace with events and semaphores.
#pragma once

#include <cstdint>

#include "platform/winapi/access_rights.h"
#include "platform/winapi/types.h"

constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD SEC_COMMIT = 0x08000000;

constexpr ACCESS_MASK SECTION_QUERY = 0x0001;
constexpr ACCESS_MASK SECTION_MAP_WRITE = 0x0002;
constexpr ACCESS_MASK SECTION_MAP_READ = 0x0004;
constexpr ACCESS_MASK SECTION_MAP_EXECUTE = 0x0008;
constexpr ACCESS_MASK SECTION_EXTEND_SIZE = 0x0010;
constexpr ACCESS_MASK SECTION_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | 0x001F;
constexpr ACCESS_MASK FILE_MAP_WRITE = SECTION_MAP_WRITE;
constexpr ACCESS_MASK FILE_MAP_READ = SECTION_MAP_READ;
constexpr ACCESS_MASK FILE_MAP_ALL_ACCESS = SECTION_ALL_ACCESS;

constexpr DWORD ERROR_INVALID_ADDRESS = 487;
constexpr DWORD ERROR_MAPPED_ALIGNMENT = 1132;

// hFile must be INVALID_HANDLE_VALUE (ERROR_NOT_SUPPORTED otherwise) and flProtect PAGE_READWRITE,
// optionally with SEC_COMMIT. The size (high and low halves) must not be 0; it is rounded to no
// page boundary. Opening an existing named section keeps its size and sets ERROR_ALREADY_EXISTS.
HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                          DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName);
// ERROR_FILE_NOT_FOUND when there is no section of that name.
HANDLE OpenFileMappingW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);

// dwDesiredAccess: FILE_MAP_READ, FILE_MAP_WRITE (a view that can also be read) or
// FILE_MAP_ALL_ACCESS, within the handle's access (ERROR_ACCESS_DENIED). The offset is a multiple
// of the allocation granularity, 64 KiB (ERROR_MAPPED_ALIGNMENT); 0 bytes maps the rest of the
// section; a view past the section's end gives ERROR_ACCESS_DENIED.
LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                     DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
// Any address inside a view unmaps that view; ERROR_INVALID_ADDRESS for one in none.
BOOL UnmapViewOfFile(LPCVOID lpBaseAddress);

namespace platform {

// The uid of the user who created the section that the handle names; false (ERROR_INVALID_HANDLE)
// for a handle that names no section.
bool GetSectionOwnerUid(HANDLE section, std::uint32_t* uid);
// The size in bytes of the section that the handle names, as it was made; false
// (ERROR_INVALID_HANDLE) for a handle that names no section.
bool GetSectionSize(HANDLE section, std::uint64_t* size);

} // namespace platform
