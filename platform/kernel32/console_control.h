// Console control handlers: SIGINT, SIGTERM and SIGHUP reach the handlers as CTRL_C_EVENT,
// CTRL_CLOSE_EVENT and CTRL_LOGOFF_EVENT (a hang-up is the user leaving), each call on a thread of
// its own as Windows makes one. Handlers are asked in reverse order of installation until one
// answers TRUE; when none does, the signal does what it would have done without handlers (the
// process ends).
#pragma once

#include "platform/winapi/types.h"

constexpr DWORD CTRL_C_EVENT = 0;
constexpr DWORD CTRL_BREAK_EVENT = 1;
constexpr DWORD CTRL_CLOSE_EVENT = 2;
constexpr DWORD CTRL_LOGOFF_EVENT = 5;
constexpr DWORD CTRL_SHUTDOWN_EVENT = 6;

using PHANDLER_ROUTINE = BOOL(WINAPI*)(DWORD CtrlType);

// Add TRUE installs, FALSE removes (ERROR_INVALID_PARAMETER for a handler not installed). A null
// handler makes the process ignore CTRL_C_EVENT (TRUE) or heed it again (FALSE).
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add);
