// The process's Windows environment. Each Windows variable lives in the real process environment
// as "KRNENV_" followed by its name, so child processes inherit it with everything else, and the
// host's own variables (PATH above all) are never touched. Names compare case-insensitively and
// keep the spelling of their first setting. A process whose environment was not set up by a
// parent starts with "Path" = "C:\Windows\System32;C:\Windows".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/winapi/types.h"

// Returns the value's length and copies it with a terminator when nSize is larger than that
// length; else returns the size needed, terminator included. 0 with ERROR_ENVVAR_NOT_FOUND for a
// missing variable (0 with ERROR_SUCCESS for an empty one).
DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize);

// A null value deletes the variable. Names must be non-empty and hold no "="; values are at most
// 32767 characters (ERROR_INVALID_PARAMETER otherwise).
BOOL SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue);

namespace platform {

// The prefix that marks a Windows variable in the host environment.
inline constexpr char kWindowsVariablePrefix[] = "KRNENV_";

// The value of a Windows variable, for the platform's own use (module search, child processes).
std::optional<std::u16string> GetWindowsVariable(std::u16string_view name);

} // namespace platform
