// Posting, peeking, getting and dispatching messages over the threads' queues, the waits that pump them, and
// the message pump hook.
#include "platform/user32/messages.h"

#include <poll.h>

#include <cerrno>

#include "platform/core/entry_guard.h"
#include "platform/kernel32/clock.h"
#include "platform/kernel32/process/threads.h"
#include "platform/kernel32/sync/waits.h"
#include "platform/user32/message_queue.h"
#include "platform/user32/message_windows.h"
#include "platform/winapi/errors.h"

namespace {

// Posting stamps a message on the calling thread and puts it in the target's queue, found by
// thread id or through the window's owner. Receiving works only on the calling thread's own queue:
// peek and get take messages from it, and dispatch calls the window's procedure. The MsgWait calls
// wait on handles and the queue's descriptor together, and a hook kept per thread can run between
// slices of such a wait.
MSG MakeMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return MSG{hWnd, Msg, wParam, lParam, GetTickCount(), POINT{0, 0}};
}

bool PostToThread(DWORD threadId, const MSG& message) {
    auto queue = platform::FindThreadQueue(threadId);
    if (queue == nullptr) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return false;
    }
    return queue->Post(message);
}

// A window filter names no window that exists.
bool IsBadWindowFilter(HWND hWnd) {
    platform::MessageWindow window{};
    // Null and the thread-only value are tested first, because neither is in the table. For a bad
    // window the lookup has set the error already, so callers just return.
    return hWnd != nullptr && hWnd != platform::ThreadMessagesOnly() &&
           !platform::FindMessageWindow(hWnd, &window);
}

struct PumpHook {
    platform::MessagePumpHook hook = nullptr;
    void* context = nullptr;
};
// Each thread has its own hook, so no lock is needed and one thread's hook never runs in another's
// wait.
thread_local PumpHook t_pumpHook;

// The wait of MsgWaitForMultipleObjectsEx in slices, with the thread's hook run between them.
DWORD WaitPumping(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds, int inputFd) {
    // A copy, so a hook that replaces or removes itself does not change a wait in progress. That
    // wait goes on calling the copied hook, whose context must live until it returns. The caller
    // has checked that the hook is not null.
    const PumpHook pump = t_pumpHook;
    DWORD dwStart = GetTickCount();
    for (;;) {
        DWORD dwSlice = platform::kMessagePumpSliceMs;
        if (dwMilliseconds != INFINITE) {
            // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
            // is 0x20, or 32 ms.
            const DWORD dwElapsed = GetTickCount() - dwStart;
            const DWORD dwLeft = dwElapsed < dwMilliseconds ? dwMilliseconds - dwElapsed : 0;
            // A limit of 25 ms gives slices of 10, 10 and 5 when the hook takes no time.
            dwSlice = dwLeft < dwSlice ? dwLeft : dwSlice;
        }
        const DWORD result = platform::WaitForHandles(nCount, pHandles, false, dwSlice, inputFd);
        // An empty slice means that the time is up, so its timeout is the final answer and the
        // hook gets no further turn.
        if (result != WAIT_TIMEOUT || dwSlice == 0) {
            return result;
        }
        pump.hook(pump.context);
        if (dwMilliseconds != INFINITE && GetTickCount() - dwStart >= dwMilliseconds) {
            // What the hook did in the last slice still counts.
            return platform::WaitForHandles(nCount, pHandles, false, 0, inputFd);
        }
    }
}

void WaitForInput(int fd) {
    pollfd input{fd, POLLIN, 0};
    // A signal only interrupts the poll, so it starts again. Any other outcome returns to
    // GetMessageW, which looks at the queue once more.
    while (::poll(&input, 1, -1) < 0 && errno == EINTR) {
    }
}

} // namespace

BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        return PostToThread(idThread, MakeMessage(nullptr, Msg, wParam, lParam)) ? TRUE : FALSE;
    });
}

BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        if (hWnd == nullptr) {
            return PostThreadMessageW(GetCurrentThreadId(), Msg, wParam, lParam);
        }
        platform::MessageWindow window{};
        if (!platform::FindMessageWindow(hWnd, &window)) {
            return FALSE;
        }
        // The window lookup and the post are separate steps, so the owner can end in between.
        // Other errors, such as a full queue, reach the caller unchanged.
        if (!PostToThread(window.ownerThreadId, MakeMessage(hWnd, Msg, wParam, lParam))) {
            // The owner is gone; its windows went with it.
            if (GetLastError() == ERROR_INVALID_THREAD_ID) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            }
            return FALSE;
        }
        return TRUE;
    });
}

void PostQuitMessage(int nExitCode) {
    platform::GuardLastError([&] {
        if (auto queue = platform::CurrentThreadQueue()) {
            queue->PostQuit(nExitCode);
        }
    });
}

BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        if (lpMsg == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (IsBadWindowFilter(hWnd)) {
            return FALSE;
        }
        auto queue = platform::CurrentThreadQueue();
        if (queue == nullptr) {
            return FALSE;
        }
        // Only the PM_REMOVE bit counts; PM_NOYIELD changes nothing.
        const bool remove = (wRemoveMsg & PM_REMOVE) != 0;
        return queue->Peek(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, remove) ? TRUE : FALSE;
    });
}

BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    // The failure value -1 is nonzero too, so a loop that tests only for nonzero would take an
    // error for a message.
    return platform::GuardLastError(-1, [&]() -> BOOL {
        if (lpMsg == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        if (IsBadWindowFilter(hWnd)) {
            return -1;
        }
        auto queue = platform::CurrentThreadQueue();
        if (queue == nullptr) {
            return -1;
        }
        // Peek marks everything seen, so the descriptor wakes us only for what is posted afterwards.
        while (!queue->Peek(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) {
            WaitForInput(queue->InputDescriptor());
        }
        return lpMsg->message == WM_QUIT ? FALSE : TRUE;
    });
}

BOOL TranslateMessage(const MSG*) {
    return FALSE;
}

LRESULT DispatchMessageW(const MSG* lpMsg) {
    if (lpMsg == nullptr || lpMsg->hwnd == nullptr) {
        return 0;
    }
    platform::MessageWindow window{};
    if (!platform::FindMessageWindow(lpMsg->hwnd, &window)) {
        return 0;
    }
    // A window's procedure runs on its own thread only: that is what posting to it is for.
    if (window.ownerThreadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    // The entry was copied out and the table is unlocked by now, so the procedure may itself
    // create, destroy or post to windows.
    return window.procedure(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

// Chooses between an immediate answer for messages already queued, a sliced wait for a thread with
// a hook, and one plain wait. Input counts as the index after the last handle: with two handles it
// answers WAIT_OBJECT_0 + 2.
DWORD MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds,
                                  DWORD dwWakeMask, DWORD dwFlags) {
    return platform::GuardLastError(WAIT_FAILED, [&]() -> DWORD {
        if ((dwFlags & ~MWMO_INPUTAVAILABLE) != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        auto queue = platform::CurrentThreadQueue();
        if (queue == nullptr) {
            return WAIT_FAILED;
        }
        const bool wakesOnInput = (dwWakeMask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) != 0;
        if (wakesOnInput && (dwFlags & MWMO_INPUTAVAILABLE) != 0 && queue->HasMessages()) {
            // Input is there already; a signalled handle still comes first.
            const DWORD result =
                nCount == 0 ? WAIT_TIMEOUT : platform::WaitForHandles(nCount, pHandles, false, 0, -1);
            // With one unsignalled handle the check times out and the answer becomes WAIT_OBJECT_0
            // + 1. A signalled handle or a failure passes through as it is.
            return result == WAIT_TIMEOUT ? WAIT_OBJECT_0 + nCount : result;
        }
        if (wakesOnInput && t_pumpHook.hook != nullptr && dwMilliseconds != 0) {
            return WaitPumping(nCount, pHandles, dwMilliseconds, queue->InputDescriptor());
        }
        // Without a wake mask for posted messages the descriptor is -1, and only the handles or
        // the time limit end the wait.
        return platform::WaitForHandles(nCount, pHandles, false, dwMilliseconds,
                                        wakesOnInput ? queue->InputDescriptor() : -1);
    });
}

DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask) {
    // Refused outright, because the wait below always ends on the first signalled handle.
    if (fWaitAll != FALSE) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return WAIT_FAILED;
    }
    return MsgWaitForMultipleObjectsEx(nCount, pHandles, dwMilliseconds, dwWakeMask, 0);
}

namespace platform {

void SetMessagePumpHook(MessagePumpHook hook, void* context) {
    // Only the pointer is kept, so the context must outlive the hook's installation. Removing the
    // hook drops it.
    t_pumpHook = PumpHook{hook, hook != nullptr ? context : nullptr};
}

void RunMessagePumpHook() {
    const PumpHook pump = t_pumpHook;
    if (pump.hook != nullptr) {
        pump.hook(pump.context);
    }
}

} // namespace platform
