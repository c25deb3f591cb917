// The host environment as text reads it (KRN_CODEPAGE, the ANSI character set). The platform
// reads the environment only under its one lock (platform/core/host_environment.h), and core
// stands above text: core installs its reader here when the library loads.
#pragma once

#include <optional>
#include <string>

namespace platform {

// A variable's value, or nothing when it is not set.
using HostVariableReader = std::optional<std::string> (*)(const char* name);

// Installs the reader (null removes it).
void SetHostVariableReader(HostVariableReader reader);

// The variable through the installed reader; nothing without one.
std::optional<std::string> ReadHostVariable(const char* name);

} // namespace platform
