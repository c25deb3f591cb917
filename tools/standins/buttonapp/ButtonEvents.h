// The events through which the HAL service reports a button press to the button application:
// one a feed mode and panel function, "Global\{<class>}!<friendly name>!<SIMPLEX|DUPLEX>:F<n>!<index>"
// (index n - 1 for SIMPLEX and n + 8 for DUPLEX), and the device's
// "Global\{<class>}!<friendly name>!Configure" for a long press. The application creates them;
// the service only opens and sets them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ole32/com_types.h"
#include "platform/winapi/types.h"

namespace buttonapp {

struct ButtonPress {
    bool duplex = false;
    int function = 0;       // 1 to 9
    bool configure = false; // the Configure event was set with it
};

std::u16string ButtonEventName(const CLSID& adapter, const std::u16string& friendlyName, bool duplex,
                               int function);
std::u16string ConfigureEventName(const CLSID& adapter, const std::u16string& friendlyName);

class ButtonEvents {
public:
    // Creates the 18 button events and the Configure event (auto-reset, unsignalled).
    ButtonEvents(const CLSID& adapter, const std::u16string& friendlyName);
    ~ButtonEvents();
    ButtonEvents(const ButtonEvents&) = delete;
    ButtonEvents& operator=(const ButtonEvents&) = delete;

    // False when an event could not be created (the reason in *error).
    bool IsValid(std::string* error) const;

    // Waits up to timeoutMs for a button event; the Configure event alone does not end the wait,
    // it marks the press that follows. Nothing on a time-out.
    std::optional<ButtonPress> Wait(DWORD timeoutMs);

private:
    std::vector<HANDLE> m_buttons; // SIMPLEX F1 to F9, then DUPLEX F1 to F9: the event index
    HANDLE m_configure = nullptr;
    std::string m_error;
};

} // namespace buttonapp
