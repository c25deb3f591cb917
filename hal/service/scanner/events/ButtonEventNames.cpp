// The names of the button and configure events, and setting an event the application created.
#include "hal/service/scanner/events/ButtonEventNames.h"

#include "interfaces/KRNIdentifiers.h"
#include "platform/text/format.h"
#include "platform/win32.h"
#include "platform/winapi/guid.h"

namespace {

// The button adapter's hardware-interface class as upper-case groups, without braces.
std::u16string AdapterClassText() {
    const std::u16string strBraced = platform::FormatGuid(CLSID_KRNButtonHardwareInterface);
    // The braces are dropped because both name formats add their own.
    return strBraced.substr(1, strBraced.size() - 2);
}

} // namespace

std::u16string ButtonEventName(const std::u16string& strFriendlyName, bool bDuplex, DWORD dwFunction) {
    const int iFunction = static_cast<int>(dwFunction);
    // The index sets the two feed modes apart: function 3 ends in "SIMPLEX:F3!2" or
    // "DUPLEX:F3!11". It is computed as a signed number, so function 0 with SIMPLEX gives -1 and
    // not a huge value. The application must build the identical text, or its event is not found.
    return platform::FormatWide(u"Global\\{%s}!%s!%s:F%d!%d", AdapterClassText().c_str(),
                                strFriendlyName.c_str(), bDuplex ? u"DUPLEX" : u"SIMPLEX", iFunction,
                                bDuplex ? iFunction + 8 : iFunction - 1);
}

std::u16string ConfigureEventName(const std::u16string& strFriendlyName) {
    return platform::FormatWide(u"Global\\{%s}!%s!Configure", AdapterClassText().c_str(),
                                strFriendlyName.c_str());
}

bool SetCreatedEvent(const WCHAR* pszName) {
    // OpenEventW only finds existing events, so null here commonly means that no application is
    // listening.
    HANDLE hEvent = OpenEventW(EVENT_MODIFY_STATE, FALSE, pszName);
    if (hEvent == nullptr) {
        return false;
    }
    SetEvent(hEvent);
    CloseHandle(hEvent);
    return true;
}
