#include "platform/kernel32/loader/path_variable.h"

#include <string_view>

#include "platform/kernel32/environment.h"

namespace platform {
namespace {

constexpr std::size_t kMaxPathFolders = 1024;

bool IsTrimmed(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'"';
}

std::u16string_view TrimFolder(std::u16string_view folder) {
    while (!folder.empty() && IsTrimmed(folder.front())) {
        folder.remove_prefix(1);
    }
    while (!folder.empty() && IsTrimmed(folder.back())) {
        folder.remove_suffix(1);
    }
    return folder;
}

bool IsAbsoluteFolder(std::u16string_view folder) {
    return (folder.size() >= 2 && folder[1] == u':') || folder.front() == u'\\' || folder.front() == u'/';
}

} // namespace

void AppendPathVariableFolders(std::vector<std::u16string>& folders) {
    const std::u16string path = GetWindowsVariable(u"Path").value_or(u"");
    std::u16string_view rest(path);
    while (!rest.empty() && folders.size() < kMaxPathFolders) {
        const std::size_t semicolon = rest.find(u';');
        const std::u16string_view folder = TrimFolder(rest.substr(0, semicolon));
        if (!folder.empty() && IsAbsoluteFolder(folder)) {
            folders.emplace_back(folder);
        }
        rest = semicolon == std::u16string_view::npos ? std::u16string_view() : rest.substr(semicolon + 1);
    }
}

} // namespace platform
