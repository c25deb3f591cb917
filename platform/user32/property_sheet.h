// The property-sheet messages and notices that a property sheet and its pages exchange, and the
// control identifiers of the sheet's own windows.
#pragma once

#include "platform/user32/message_box.h"
#include "platform/user32/messages.h"

// Sent to the sheet: mark a page changed (wParam: the page window) and ask for the tab control.
constexpr UINT PSM_CHANGED = WM_USER + 104;
constexpr UINT PSM_UNCHANGED = WM_USER + 109;
constexpr UINT PSM_GETTABCONTROL = WM_USER + 116;

// Notice codes of a page (WM_NOTIFY): set active, apply, reset (Cancel).
constexpr int PSN_FIRST = -200;
constexpr int PSN_SETACTIVE = PSN_FIRST - 0;
constexpr int PSN_KILLACTIVE = PSN_FIRST - 1;
constexpr int PSN_APPLY = PSN_FIRST - 2;
constexpr int PSN_RESET = PSN_FIRST - 3;

// Control identifiers of the sheet's buttons and tab control.
// IDOK and IDCANCEL are the message boxes' answers (message_box.h).
constexpr int IDHELP = 9;
constexpr int ID_APPLY_NOW = 0x3021;
constexpr int ID_PROPSHEET_TABCONTROL = 0x3020;
