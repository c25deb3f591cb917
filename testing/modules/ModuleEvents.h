// The test modules note what their entry point was called for in a Windows environment
// variable, which the test reads after the module is gone.
#pragma once

#include <string>

#include "platform/kernel32/environment.h"

inline void AppendModuleEvent(const char16_t* variable, const char16_t* event) {
    WCHAR buffer[256] = {};
    const DWORD length = GetEnvironmentVariableW(variable, buffer, 256);
    std::u16string events = length < 256 ? buffer : u"";
    events += event;
    SetEnvironmentVariableW(variable, events.c_str());
}
