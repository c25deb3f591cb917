// Facts about the running system and its files.
#pragma once

#include <string>

#include "platform/winapi/types.h"

// True on 64-bit Windows: kernel32 has the 32-bit system-folder query and it does not report
// that it is not implemented.
bool IsWow64Windows();

// The FileVersion text of the file's first translation, or "X, X, X, X" when it cannot be read.
std::u16string GetFileVersionString(const std::u16string& strFilePath);
