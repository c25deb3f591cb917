// Finding the program file of a new process from its application name or from its command line's first token.
#include "platform/kernel32/process/executable_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/core/prefix.h"
#include "platform/kernel32/file/files.h"
#include "platform/kernel32/loader/module_search.h"
#include "platform/text/text_helpers.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

ProgramFile Found(const std::string& hostPath) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(hostPath, ec);
    if (ec) {
        return ProgramFile{{}, ERROR_NOT_ENOUGH_MEMORY};
    }
    return ProgramFile{absolute.lexically_normal().string(), ERROR_SUCCESS};
}

// The file at a Windows path, which must be a regular file.
ProgramFile Locate(std::u16string_view windowsPath) {
    const std::string host = ToHostPath(windowsPath);
    if (host.empty()) {
        return ProgramFile{{}, ERROR_PATH_NOT_FOUND};
    }
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) {
        return ProgramFile{{}, FileErrorFromErrno(errno, host)};
    }
    if (!S_ISREG(st.st_mode)) {
        return ProgramFile{{}, ERROR_ACCESS_DENIED};
    }
    return Found(host);
}

// One candidate name from the command line: ".exe" added when it has no extension, a bare name
// searched, a path taken as it stands.
ProgramFile Resolve(std::u16string name) {
    if (name.empty()) {
        return ProgramFile{{}, ERROR_FILE_NOT_FOUND};
    }
    if (FileNamePart(name).find(u'.') == std::u16string_view::npos) {
        name += u".exe";
    }
    if (!IsBareName(name)) {
        return Locate(name);
    }
    // The empty folder stands for the current one.
    for (const std::u16string& folder : SearchFolders(CurrentFolder::Searched)) {
        ProgramFile file = Locate(folder.empty() ? name : InFolder(folder, name));
        if (file.error == ERROR_SUCCESS) {
            return file;
        }
    }
    return ProgramFile{{}, ERROR_FILE_NOT_FOUND};
}

} // namespace

ProgramFile FindApplicationFile(std::u16string_view applicationName) {
    if (applicationName.empty()) {
        return ProgramFile{{}, ERROR_PATH_NOT_FOUND};
    }
    return Locate(applicationName);
}

ProgramFile FindCommandLineProgram(std::u16string_view commandLine) {
    while (!commandLine.empty() && IsBlank(commandLine.front())) {
        commandLine.remove_prefix(1);
    }
    if (commandLine.empty()) {
        return ProgramFile{{}, ERROR_FILE_NOT_FOUND};
    }
    if (commandLine.front() == u'"') {
        const std::size_t closing = commandLine.find(u'"', 1);
        return Resolve(std::u16string(commandLine.substr(
            1, closing == std::u16string_view::npos ? std::u16string_view::npos : closing - 1)));
    }
    // An unquoted name may hold blanks: each blank in turn may end it, shortest first. The number
    // of tries is bounded by the command line's length.
    ProgramFile first{{}, ERROR_SUCCESS};
    for (std::size_t end = 0; end <= commandLine.size(); ++end) {
        if (end < commandLine.size() && !IsBlank(commandLine[end])) {
            continue;
        }
        if (IsBlank(commandLine[end - 1])) {
            continue; // a run of blanks: its first blank was tried already
        }
        ProgramFile file = Resolve(std::u16string(commandLine.substr(0, end)));
        if (file.error == ERROR_SUCCESS) {
            return file;
        }
        if (first.error == ERROR_SUCCESS) {
            first = file;
        }
    }
    return first;
}

} // namespace platform
