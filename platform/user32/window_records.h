// Windows without a desktop: records of a window's place in its parent, its size, its control
// identifier and whether it shows, enough for a host and a hosted page to lay each other out. No
// window is drawn and no input exists; a record's procedure answers SendMessageW on the calling
// thread. Coordinates of a record are its parent's client coordinates (a record has no frame, so
// its client area is the whole window); a record without a parent sits on the screen.
#pragma once

#include "platform/user32/messages.h"
#include "platform/winapi/types.h"

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPPOINT = POINT*;

// SetWindowPos flags.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

// Null when the window has no parent or does not exist (ERROR_INVALID_WINDOW_HANDLE).
HWND GetParent(HWND hWnd);
// The child of hDlg with that control identifier; null (ERROR_CONTROL_ID_NOT_FOUND) without one.
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
// The window's rectangle in screen coordinates.
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
// The client rectangle: (0, 0) to the window's size.
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);
// X, Y in the parent's client coordinates; the z order is not kept, so hWndInsertAfter is ignored.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
// Between two windows' client coordinates; a null window is the screen. The result's low word is
// the horizontal offset, the high word the vertical one; 0 with ERROR_INVALID_WINDOW_HANDLE.
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint);
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint);
BOOL IsWindow(HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
BOOL IsWindowEnabled(HWND hWnd);
// Runs the record's procedure on the calling thread; 0 for a record without one, or for a window
// owned by another thread (no cross-thread sending here).
LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

namespace platform {

// A record under parent (null: on the screen) at rect in the parent's client coordinates,
// shown or not, with an optional procedure for SendMessageW. Owned by the calling thread.
HWND CreateWindowRecord(HWND parent, int controlId, const RECT& rect, bool visible, WNDPROC procedure);
// Ends the record and every record under it.
BOOL DestroyWindowRecord(HWND window);

// Told after SetWindowPos changed the window's place, size or showing, on the caller's thread:
// a toolkit window that stands for the record follows it. A null listener removes it.
using WindowRecordListener = void (*)(void* context, HWND window);
BOOL SetWindowRecordListener(HWND window, WindowRecordListener listener, void* context);

} // namespace platform
