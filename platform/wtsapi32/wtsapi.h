// Terminal-services sessions, as far as the system asks: which session owns the console and who
// is logged on there. The module "Wtsapi32.dll" is built in (builtin_exports.cpp); the system
// reaches WTSQuerySessionInformationW and WTSFreeMemory through it by name.
//
// A Linux host has no console session in the Windows sense, so the prefix says what it is, in
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Terminal Server\ConsoleSession:
//   "SessionId" (REG_DWORD): the console session's id; 0xFFFFFFFF means there is no console
//       session (as while the console is being attached). Without the value it is 1.
//   "UserName" (REG_SZ): the user logged on at the console; an empty text means nobody is. Without
//       the value it is the account name of this process's effective user.
#pragma once

#include <string>

#include "platform/winapi/types.h"

enum WTS_INFO_CLASS : int {
    WTSInitialProgram = 0,
    WTSApplicationName = 1,
    WTSWorkingDirectory = 2,
    WTSOEMId = 3,
    WTSSessionId = 4,
    WTSUserName = 5,
    WTSWinStationName = 6,
    WTSDomainName = 7,
};

inline HANDLE const WTS_CURRENT_SERVER_HANDLE = nullptr;
constexpr DWORD WTS_CURRENT_SESSION = 0xFFFFFFFF;

// The console session's id, or 0xFFFFFFFF when there is none.
DWORD WTSGetActiveConsoleSessionId();

// Only WTSUserName of the current server is served: *ppBuffer receives the user name with its
// terminator (to be freed with WTSFreeMemory) and *pBytesReturned its size in bytes, 2 for the
// empty name of a session nobody is logged on to. The session is the console session's id or
// WTS_CURRENT_SESSION (this process's session, which is the console's); any other fails with
// ERROR_CTX_WINSTATION_NOT_FOUND. Another server handle fails with ERROR_INVALID_HANDLE, another
// class with ERROR_NOT_SUPPORTED.
BOOL WTSQuerySessionInformationW(HANDLE hServer, DWORD SessionId, WTS_INFO_CLASS WTSInfoClass,
                                 LPWSTR* ppBuffer, DWORD* pBytesReturned);

// Frees a buffer WTSQuerySessionInformationW handed out; null is ignored.
void WTSFreeMemory(PVOID pMemory);

// The primary token of the user logged on at the console session (the user named above), for
// CreateProcessAsUserW; closed with CloseHandle. Only LocalSystem (root) may ask
// (ERROR_PRIVILEGE_NOT_HELD); another session gives ERROR_CTX_WINSTATION_NOT_FOUND, a console
// nobody is logged on to (or whose user the host does not know) ERROR_NO_TOKEN.
BOOL WTSQueryUserToken(ULONG SessionId, PHANDLE phToken);

namespace platform {

// The user logged on at the console, as WTSQuerySessionInformationW names it.
std::u16string ConsoleUserName();

inline constexpr WCHAR kConsoleSessionKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Terminal Server\\ConsoleSession";

} // namespace platform
