// Per-thread message queues and message-only windows: the posted messages of the Windows
// message loop. A thread's queue comes into being with its first message call (PeekMessageW,
// GetMessageW, MsgWaitForMultipleObjects, PostQuitMessage, platform::CreateMessageWindow); posting
// to a thread that has none fails with ERROR_INVALID_THREAD_ID. Only posted messages exist: no
// sent messages, no input devices, no painting.
#pragma once

#include "platform/winapi/types.h"

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;
using PMSG = MSG*;

using WNDPROC = LRESULT(CALLBACK*)(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

// Wake masks of MsgWaitForMultipleObjects. Posted messages are the only input there is, so a mask
// wakes on it when it holds QS_POSTMESSAGE or QS_ALLPOSTMESSAGE (QS_ALLINPUT holds both).
constexpr DWORD QS_POSTMESSAGE = 0x0008;
constexpr DWORD QS_ALLPOSTMESSAGE = 0x0100;
constexpr DWORD QS_ALLINPUT = 0x04FF;

// MsgWaitForMultipleObjectsEx: return at once while the queue holds any message, seen or not.
constexpr DWORD MWMO_INPUTAVAILABLE = 0x0004;

// A queue holds at most this many posted messages, as on Windows.

BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
// To the queue of the thread that owns the window; a null window posts to the calling thread.
BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int nExitCode);

// hWnd null takes any message, (HWND)-1 only thread messages, a window only that window's; the
// range 0, 0 takes every message. WM_QUIT (from PostQuitMessage) comes when no other message
// matches, whatever the filter. Both calls mark the queue's input as seen.
BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// Blocks until a message matches: 0 for WM_QUIT, -1 for an invalid window, else nonzero.
BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
// No keyboard input exists, so nothing is ever translated.
BOOL TranslateMessage(const MSG* lpMsg);
// Calls the procedure of msg.hwnd, which must belong to the calling thread; 0 for thread messages.
LRESULT DispatchMessageW(const MSG* lpMsg);

// Waits for one of the handles or for input that arrived in the calling thread's queue since the
// thread last looked at it (PeekMessageW, GetMessageW): WAIT_OBJECT_0 + i for handle i,
// WAIT_OBJECT_0 + nCount for input, WAIT_TIMEOUT, WAIT_FAILED. Messages already seen do not wake
// it. fWaitAll must be FALSE.
DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask);
// dwFlags 0 or MWMO_INPUTAVAILABLE.
DWORD MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds,
                                  DWORD dwWakeMask, DWORD dwFlags);

namespace platform {

// A message-only window: a window procedure owned by the calling thread, reached by PostMessageW
// from any thread and run by DispatchMessageW on the owner. It ends with DestroyWindow (owner
// thread only) or with its thread.
HWND CreateMessageWindow(WNDPROC windowProcedure);

// A foreign event loop on a thread (a toolkit's, whose events never reach the queue here) keeps
// running through a hook: while a wait of MsgWaitForMultipleObjects(Ex) that wakes on posted
// messages runs on the thread that installed the hook, the wait is cut into slices of at most
// kMessagePumpSliceMs and the hook runs after each slice that ended without a signalled handle or
// input. A hook may post messages or signal the awaited handles. A null hook removes it.
using MessagePumpHook = void (*)(void* context);
constexpr DWORD kMessagePumpSliceMs = 10;
void SetMessagePumpHook(MessagePumpHook hook, void* context);
// Runs the calling thread's hook once, when it has one: the foreign loop's turn for a caller that
// gives the thread's messages a turn without waiting (a wait of no time runs no slice).
void RunMessagePumpHook();

} // namespace platform

BOOL DestroyWindow(HWND hWnd);
