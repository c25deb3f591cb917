// CreateProcessAsUserW: a process started as the account of a token, as a service starts a
// program in the console user's session (WTSQueryUserToken). Only root may start a process as
// another account; anyone may pass a token of its own account.
#pragma once

#include "platform/kernel32/process/processes.h"
#include "platform/winapi/types.h"

// As CreateProcessW (kernel32/process/processes.h), as the token's user, its primary group and
// its host groups. The token needs TOKEN_ASSIGN_PRIMARY (ERROR_ACCESS_DENIED); another account's
// token in a process that is not root gives ERROR_PRIVILEGE_NOT_HELD.
BOOL CreateProcessAsUserW(HANDLE hToken, LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                          LPSECURITY_ATTRIBUTES lpProcessAttributes, LPSECURITY_ATTRIBUTES lpThreadAttributes,
                          BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment,
                          LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                          LPPROCESS_INFORMATION lpProcessInformation);
