// The absolute folders of the Windows "Path" variable, bounded in number.
#include "platform/kernel32/loader/path_variable.h"

#include <string_view>

#include "platform/kernel32/environment.h"
#include "platform/text/text_helpers.h"

namespace platform {
namespace {

constexpr std::size_t kMaxPathFolders = 1024;

// Blanks and quotes around a folder of the variable are not part of it.
constexpr std::u16string_view kAroundFolder = u" \t\"";

bool IsAbsoluteFolder(std::u16string_view folder) {
    return (folder.size() >= 2 && folder[1] == u':') || folder.front() == u'\\' || folder.front() == u'/';
}

} // namespace

void AppendPathVariableFolders(std::vector<std::u16string>& folders) {
    const std::u16string path = GetWindowsVariable(u"Path").value_or(u"");
    std::u16string_view rest(path);
    while (!rest.empty() && folders.size() < kMaxPathFolders) {
        const std::size_t semicolon = rest.find(u';');
        const std::u16string_view folder = Trim(rest.substr(0, semicolon), kAroundFolder);
        if (!folder.empty() && IsAbsoluteFolder(folder)) {
            folders.emplace_back(folder);
        }
        rest = semicolon == std::u16string_view::npos ? std::u16string_view() : rest.substr(semicolon + 1);
    }
}

} // namespace platform
