// Which file a new process runs: the rules of CreateProcessW for its application name and for the
// first token of its command line (processes.h describes them).
#pragma once

#include <string>
#include <string_view>

#include "platform/winapi/types.h"

namespace platform {

struct ProgramFile {
    std::string hostPath; // absolute; empty on failure
    DWORD error = 0;      // ERROR_SUCCESS, or why no file was found
};

// The application name as it stands: no search, no default extension.
ProgramFile FindApplicationFile(std::u16string_view applicationName);

// The program that the command line names.
ProgramFile FindCommandLineProgram(std::u16string_view commandLine);

} // namespace platform
