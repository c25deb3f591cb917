// MessageBoxW: the box's caption and text sent to the event log, and the answer of its default button.
#include "platform/user32/message_box.h"

#include <string>
#include <vector>

#include "platform/advapi32/event_log.h"
#include "platform/core/entry_guard.h"
#include "platform/winapi/errors.h"

namespace {

// Answers a message box without showing it. MessageBoxW splits the type into three masked fields:
// the buttons choose a list of answers, the default button is an index into that list, and the
// icon sets the severity of the log entry. The chosen answer is both logged and returned.
constexpr UINT kButtonsMask = 0x0000000F;
constexpr UINT kDefaultButtonMask = 0x00000F00;
constexpr UINT kIconMask = 0x000000F0;

// The order matters, since the default button picks by position. An empty list marks an unknown
// type, which MessageBoxW refuses before indexing.
std::vector<int> ButtonsOf(UINT type) {
    switch (type & kButtonsMask) {
    case MB_OK:
        return {IDOK};
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE:
        return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default:
        return {};
    }
}

WORD EventTypeOf(UINT type) {
    switch (type & kIconMask) {
    case MB_ICONERROR:
        return EVENTLOG_ERROR_TYPE;
    case MB_ICONWARNING:
        return EVENTLOG_WARNING_TYPE;
    default:
        return EVENTLOG_INFORMATION_TYPE;
    }
}

} // namespace

int MessageBoxW(HWND, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    return platform::GuardLastError(0, [&]() -> int {
        const std::vector<int> buttons = ButtonsOf(uType);
        if (buttons.empty()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // The shift makes the field an index: MB_YESNO with MB_DEFBUTTON2 is 0x104, giving index 1
        // and IDNO.
        const std::size_t preferred = (uType & kDefaultButtonMask) >> 8;
        const int answer = buttons[preferred < buttons.size() ? preferred : 0];
        // A null caption reads "Error", as Windows titles such a box.
        std::u16string entry = lpCaption != nullptr ? lpCaption : u"Error";
        entry += u": ";
        // Appending a null pointer to a string is undefined, so a null text becomes an empty one.
        entry += lpText != nullptr ? lpText : u"";
        platform::AppendEventLogEntry(EventTypeOf(uType), u"MessageBox", 0, static_cast<DWORD>(answer),
                                      entry);
        return answer;
    });
}
