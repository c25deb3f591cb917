// The folders of the Windows "Path" variable, as the module loader and the process starter search
// them.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Appends the folders of "Path" in order, blanks and quotes trimmed. Relative folders, which would
// name the current folder, are skipped. "Path" holds at most 32767 characters; the list stops at
// 1024 folders all the same.
void AppendPathVariableFolders(std::vector<std::u16string>& folders);

} // namespace platform
