// The classes registered under a component category, bounded.
#include "tools/standins/buttonapp/AdapterCategory.h"

#include <string>

#include "platform/advapi32/registry/registry.h"
#include "platform/ole32/guid_strings.h"
#include "platform/winapi/guid.h"

namespace buttonapp {
namespace {

constexpr DWORD kMaxClasses = 4096;

bool HasKey(HKEY root, const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

} // namespace

// Returns an empty list when the CLSID key cannot be opened.
std::vector<CLSID> ClassesOfCategory(const GUID& category) {
    std::vector<CLSID> classes;
    HKEY root = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID", 0, KEY_READ, &root) != ERROR_SUCCESS) {
        return classes;
    }
    // Appended to a class's key name, this gives a path relative to the CLSID key, hence the
    // leading backslash.
    const std::u16string wanted = u"\\Implemented Categories\\" + platform::FormatGuid(category);
    for (DWORD index = 0; index < kMaxClasses; ++index) {
        WCHAR name[64] = {};
        // Set anew on each pass: the call takes the buffer's size here and replaces it with the
        // name's length.
        DWORD length = 64;
        if (RegEnumKeyExW(root, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        CLSID clsid{};
        // A key in the category whose name does not parse as a class id is left out.
        if (HasKey(root, std::u16string(name, length) + wanted) && SUCCEEDED(CLSIDFromString(name, &clsid))) {
            classes.push_back(clsid);
        }
    }
    RegCloseKey(root);
    return classes;
}

} // namespace buttonapp
