// Threads: CreateThread, GetExitCodeThread and the identifiers of the calling thread and process.
// A thread handle is waitable: it becomes signalled, and stays so, when the thread has ended.
#pragma once

#include "platform/winapi/types.h"

using LPTHREAD_START_ROUTINE = DWORD(WINAPI*)(LPVOID lpThreadParameter);
using PTHREAD_START_ROUTINE = LPTHREAD_START_ROUTINE;

// dwCreationFlags must be 0 (ERROR_INVALID_PARAMETER otherwise: threads are never created
// suspended). dwStackSize is not used: the host's default stack is larger than Windows' default.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                    LPDWORD lpThreadId);

// STILL_ACTIVE while the thread runs, then the value its start routine returned.
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);

DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
