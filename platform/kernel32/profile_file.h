// Reading and atomically replacing the file behind the private-profile calls.
#pragma once

#include <string>

#include "platform/winapi/types.h"

namespace platform {

// Profile files larger than this are refused, read or written.
inline constexpr std::size_t kMaxProfileFileBytes = 4 * 1024 * 1024;

struct ProfileFileText {
    std::u16string text;
    bool utf16 = false; // the file began with a UTF-16LE byte-order mark
};

// ERROR_SUCCESS with the decoded text, or the Win32 error (ERROR_FILE_NOT_FOUND for a missing
// file).
DWORD ReadProfileFile(const std::string& hostPath, ProfileFileText& file);

// Writes the text, encoded as the file was, to a temporary file in the same folder and renames
// it over hostPath; an existing file's permissions carry over.
DWORD ReplaceProfileFile(const std::string& hostPath, const ProfileFileText& file);

} // namespace platform
