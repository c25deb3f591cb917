// Where a module named by its file name alone is found: the running executable's folder, the
// system folder, the Windows folder, then each folder of the Windows "Path" variable, in that
// order. The current folder is never searched for a module; a program's search (executable_search.h)
// looks there second.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class CurrentFolder { Skipped, Searched };

// The folders a bare name is looked for in, in the order above; the current folder, when searched,
// stands as the empty text after the executable's folder.
std::vector<std::u16string> SearchFolders(CurrentFolder current);

// The Windows path of name inside folder.
std::u16string InFolder(std::u16string folder, std::u16string_view name);

// A name without extension gets ".dll"; a name ending in "." loses the dot.
std::u16string WithDefaultExtension(std::u16string_view name);

// Whether the name has no folder part (and no drive).
bool IsBareName(std::u16string_view name);

// The text after the last backslash or slash.
std::u16string_view FileNamePart(std::u16string_view path);

// The absolute host path of the module file: a bare name searched as above, a path taken as it
// is. Empty when there is no such regular file.
std::string FindModuleFile(std::u16string_view name);

} // namespace platform
