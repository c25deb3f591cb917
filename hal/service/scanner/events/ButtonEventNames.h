// The names of the global events through which the service reports a button press to the
// button-launch application, which creates them: one a feed mode and panel function, and the
// device's Configure event that a long press sets first.
#pragma once

#include <string>

#include "platform/winapi/types.h"

// "Global\{<adapter class>}!<friendly name>!<SIMPLEX|DUPLEX>:F<function>!<index>", the index
// being function - 1 for SIMPLEX and function + 8 for DUPLEX.
std::u16string ButtonEventName(const std::u16string& strFriendlyName, bool bDuplex, DWORD dwFunction);

// "Global\{<adapter class>}!<friendly name>!Configure".
std::u16string ConfigureEventName(const std::u16string& strFriendlyName);

// Opens the named event with modify access and sets it; false when no one created it (the
// service never creates these events).
bool SetCreatedEvent(const WCHAR* pszName);
