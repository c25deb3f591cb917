// The button and configure event names, and ButtonEvents: the events made for an adapter and friendly name,
// and the wait for a press.
#include "tools/standins/buttonapp/ButtonEvents.h"

#include "platform/core/handle_table.h"
#include "platform/kernel32/clock.h"
#include "platform/kernel32/sync/events.h"
#include "platform/kernel32/sync/waits.h"
#include "platform/text/format.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"
#include "platform/winapi/guid.h"

namespace buttonapp {
namespace {

// Creates nineteen named events for one adapter and friendly name, and turns the one that gets set
// into a feed mode, a function number and a long-press flag. The constructor fills m_buttons in a
// fixed order and Wait decodes a press purely from the position of the signalled handle, so the
// two must agree. The first failed creation leaves its reason in m_error and stops the rest;
// IsValid must have returned true before Wait is called.
constexpr int kFunctions = 9;

// The class identifier as upper-case groups without braces.
std::u16string BareGuid(const CLSID& clsid) {
    // The formatted text carries braces, which are cut off here because both name formats put
    // their own around the class.
    const std::u16string text = platform::FormatGuid(clsid);
    return text.substr(1, text.size() - 2);
}

} // namespace

std::u16string ButtonEventName(const CLSID& adapter, const std::u16string& friendlyName, bool duplex,
                               int function) {
    // The last number equals the event's position in m_buttons: SIMPLEX F3 gives 2 and DUPLEX F3
    // gives 11.
    return platform::FormatWide(u"Global\\{%s}!%s!%s:F%d!%d", BareGuid(adapter).c_str(), friendlyName.c_str(),
                                duplex ? u"DUPLEX" : u"SIMPLEX", function,
                                duplex ? function + 8 : function - 1);
}

std::u16string ConfigureEventName(const CLSID& adapter, const std::u16string& friendlyName) {
    return platform::FormatWide(u"Global\\{%s}!%s!Configure", BareGuid(adapter).c_str(),
                                friendlyName.c_str());
}

ButtonEvents::ButtonEvents(const CLSID& adapter, const std::u16string& friendlyName) {
    for (int mode = 0; mode < 2 && m_error.empty(); ++mode) {
        for (int function = 1; function <= kFunctions && m_error.empty(); ++function) {
            const std::u16string name = ButtonEventName(adapter, friendlyName, mode == 1, function);
            HANDLE event = CreateEventW(nullptr, FALSE, FALSE, name.c_str());
            if (event == nullptr) {
                m_error = "the event " + platform::Utf16ToUtf8(name) + " could not be created: error " +
                          std::to_string(GetLastError());
            } else {
                m_buttons.push_back(event);
            }
        }
    }
    if (m_error.empty()) {
        m_configure = CreateEventW(nullptr, FALSE, FALSE, ConfigureEventName(adapter, friendlyName).c_str());
        if (m_configure == nullptr) {
            m_error = "the Configure event could not be created: error " + std::to_string(GetLastError());
        }
    }
}

ButtonEvents::~ButtonEvents() {
    // After a failed construction this closes just the events that were made before the failure.
    for (HANDLE event : m_buttons) {
        CloseHandle(event);
    }
    if (m_configure != nullptr) {
        CloseHandle(m_configure);
    }
}

bool ButtonEvents::IsValid(std::string* error) const {
    *error = m_error;
    return m_error.empty();
}

std::optional<ButtonPress> ButtonEvents::Wait(DWORD timeoutMs) {
    std::vector<HANDLE> handles = m_buttons;
    // Configure goes last, at index 18. The wait reports the lowest signalled index, so a button
    // set at the same time is seen before it.
    handles.push_back(m_configure);
    const DWORD deadline = GetTickCount() + timeoutMs;
    bool configure = false;
    // Each round ends with a set event; the Configure event comes at most once a press.
    for (int round = 0; round < 64; ++round) {
        const DWORD now = GetTickCount();
        // The signed difference stays right when the tick counter wraps past zero, for time-outs
        // below 2^31 ms; a passed deadline gives 0, which polls once.
        const DWORD left = static_cast<int32_t>(deadline - now) > 0 ? deadline - now : 0;
        const DWORD signalled =
            WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, left);
        if (signalled >= WAIT_OBJECT_0 + handles.size()) {
            return std::nullopt; // time-out or failure
        }
        const DWORD index = signalled - WAIT_OBJECT_0;
        if (index == m_buttons.size()) {
            configure = true;
            continue;
        }
        ButtonPress press;
        press.duplex = index >= kFunctions;
        // Index 11 is past the nine SIMPLEX events, so it is DUPLEX, and 11 % 9 + 1 makes it F3.
        press.function = static_cast<int>(index % kFunctions) + 1;
        // A long press sets the Configure event first; it may still be pending.
        press.configure = configure || WaitForSingleObject(m_configure, 0) == WAIT_OBJECT_0;
        return press;
    }
    return std::nullopt;
}

} // namespace buttonapp
