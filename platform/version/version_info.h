// File-version information, as the version library serves it. The project's modules carry a
// version record (see version_record.h), read from the module file without loading it.
#pragma once

#include "platform/winapi/types.h"

using PUINT = UINT*;

// The size of the file's version information, or 0: ERROR_FILE_NOT_FOUND for no such file,
// ERROR_BAD_FORMAT for a file that is no module, ERROR_RESOURCE_TYPE_NOT_FOUND (1813) for a
// module without a record. A bare file name is found as LoadLibraryW finds modules. *lpdwHandle,
// when given, is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);

// Copies the version information; fails with ERROR_INSUFFICIENT_BUFFER when dwLen is smaller
// than the size GetFileVersionInfoSizeW gave, rather than handing out a cut block.
BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);

// "\VarFileInfo\Translation" gives the WORD pairs (language, code page) and their size in
// bytes; "\StringFileInfo\llllcccc\Name" a string value and its length in characters with the
// terminator. Names compare case-insensitively.
BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);
