// Threads: CreateThread, GetExitCodeThread and the identifiers of the calling thread and process.
// A thread handle is waitable: it becomes signalled, and stays so, when the thread has ended.
//
// Background threads, the platform's and those of the code above it, follow one rule: the object
// that starts a thread owns it and ends it. Before anything the thread uses goes away, the owner
// tells it to stop (an event or descriptor it waits on, a socket it reads, shut down) and joins it
// (std::thread::join, or a wait on its handle). A thread that no caller can wait for (the reader
// of one client connection, of a subscription) is detached instead, and holds what it uses by
// shared ownership (a std::shared_ptr captured by value) or uses only state that the process
// never frees. So no thread captures a bare pointer or reference to an object that may be
// destroyed while it runs. Where a stop must not wait without bound (a module's unload, a
// stand-in's shutdown), the thread that outlives the wait keeps its own share of its state.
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
