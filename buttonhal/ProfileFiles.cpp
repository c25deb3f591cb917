// The button application's profile files: a friendly name's path and the copy of the base
// model's profile for a numbered unit.
#include "buttonhal/ProfileFiles.h"

#include "platform/kernel32/file/files.h"
#include "platform/ole32/com_errors.h"
#include "platform/shell32/known_folders.h"
#include "platform/text/format.h"
#include "platform/winapi/file_attributes.h"

namespace buttonhal {

// Without separators, colons or "..", a name cannot lead out of the Profiles folder: "Name #2"
// passes, "..\Name" does not.
bool IsProfileName(const std::u16string& name) {
    return !name.empty() && name.find_first_of(u"\\/:") == std::u16string::npos &&
           name.find(u"..") == std::u16string::npos;
}

// An empty path means an unusable name or an unknown program folder; CopyProfile then copies
// nothing.
std::u16string ProfilePath(const std::u16string& name) {
    if (!IsProfileName(name)) {
        return {};
    }
    WCHAR folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILESX86, nullptr, SHGFP_TYPE_CURRENT, folder))) {
        return {};
    }
    return platform::FormatWide(u"%s\\Morvaleen\\Pushlink 4.0\\Profiles\\%s.pl", folder, name.c_str());
}

bool CopyProfile(const std::u16string& baseName, const std::u16string& unitName) {
    const std::u16string source = ProfilePath(baseName);
    const std::u16string target = ProfilePath(unitName);
    // An existing profile is left as it is, so settings changed for a unit are not overwritten
    // when the list is built again.
    if (source.empty() || target.empty() || GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    // TRUE makes the copy fail if the target has appeared since the check above.
    return CopyFileW(source.c_str(), target.c_str(), TRUE) != FALSE;
}

} // namespace buttonhal
