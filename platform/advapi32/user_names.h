// The names of this process's user and of this computer.
//
// GetUserNameW answers the account name of the process's effective user, from the account
// database. GetComputerNameA answers the name Windows would give the machine: the host name's
// first label, upper-cased and cut to MAX_COMPUTERNAME_LENGTH characters.
#pragma once

#include <string>
#include <string_view>

#include "platform/winapi/types.h"

constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;
constexpr DWORD UNLEN = 256;

// *pcbBuffer counts WCHARs. On success it is set to the characters written with the terminator.
// A buffer too small fails with ERROR_INSUFFICIENT_BUFFER and sets *pcbBuffer to the size needed
// (with the terminator). A user missing from the account database fails with ERROR_NOT_FOUND.
BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer);

// *nSize counts characters. On success it is set to the characters written without the
// terminator. A buffer too small fails with ERROR_BUFFER_OVERFLOW and sets *nSize to the size
// needed (with the terminator), so a second call with that size succeeds.
BOOL GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize);
// The same name in UTF-16, with the same counting.
BOOL GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize);

namespace platform {

// The account name of the effective user (UTF-16), empty when the account database has none.
std::u16string EffectiveUserName();

// The computer name of a host name: "scan-pc.example.org" gives "SCAN-PC".
std::string ComputerNameOfHost(std::string_view hostName);

} // namespace platform
