// The search folders of a bare module name, in order, and the first regular file found in them.
#include "platform/kernel32/loader/module_search.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/core/prefix.h"
#include "platform/kernel32/loader/module_image.h"
#include "platform/kernel32/loader/path_variable.h"
#include "platform/kernel32/system_folders.h"

namespace platform {
namespace {

// Turns a module name into the absolute host path of an existing regular file. A name with a
// folder or drive is converted and tested directly, while a bare name is joined to each search
// folder in turn until a file is found. The helpers for name parts and the default extension work
// on text alone and do not touch the disk. FindModuleFile does not add an extension itself, so
// callers that want one apply WithDefaultExtension first.
bool IsRegularFile(const std::string& hostPath) {
    struct stat st {};
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Normalizing is lexical: "." and ".." are folded, but links are not resolved. An error gives an
// empty path, which FindModuleFile's callers read as not found.
std::string Absolute(const std::string& hostPath) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(hostPath, ec);
    return ec ? std::string() : absolute.lexically_normal().string();
}

} // namespace

std::vector<std::u16string> SearchFolders(CurrentFolder current) {
    std::vector<std::u16string> folders;
    if (std::u16string executable = ExecutableFolder(); !executable.empty()) {
        folders.push_back(std::move(executable));
    }
    if (current == CurrentFolder::Searched) {
        folders.emplace_back();
    }
    folders.emplace_back(kSystemFolder);
    folders.emplace_back(kWindowsFolder);

    AppendPathVariableFolders(folders);
    return folders;
}

std::u16string InFolder(std::u16string folder, std::u16string_view name) {
    // An empty folder adds no separator, so the name stays relative and means the current folder.
    if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') {
        folder += u'\\';
    }
    return folder + std::u16string(name);
}

std::u16string WithDefaultExtension(std::u16string_view name) {
    // Only the last path part is examined, so a dot in a folder does not count: "a.b\foo" becomes
    // "a.b\foo.dll", "foo." becomes "foo", and "foo.drv" stays as it is.
    const std::u16string_view file = FileNamePart(name);
    if (!file.empty() && file.back() == u'.') {
        return std::u16string(name.substr(0, name.size() - 1));
    }
    if (file.find(u'.') == std::u16string_view::npos) {
        return std::u16string(name) + u".dll";
    }
    return std::u16string(name);
}

bool IsBareName(std::u16string_view name) {
    // The colon is included so that a drive-relative name such as "C:foo.dll" is not treated as
    // bare.
    return name.find_first_of(u"\\/:") == std::u16string_view::npos;
}

std::u16string_view FileNamePart(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

std::string FindModuleFile(std::u16string_view name) {
    if (name.empty()) {
        return {};
    }
    if (!IsBareName(name)) {
        const std::string host = ToHostPath(name);
        return !host.empty() && IsRegularFile(host) ? Absolute(host) : std::string();
    }
    for (const std::u16string& folder : SearchFolders(CurrentFolder::Skipped)) {
        const std::string host = ToHostPath(InFolder(folder, name));
        if (!host.empty() && IsRegularFile(host)) {
            return Absolute(host);
        }
    }
    return {};
}

} // namespace platform
