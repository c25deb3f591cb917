// The module instance, and the maker's folder put in front of Path once per process tree.
#include "support/utilities/ProcessSetup.h"

#include <new>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/utilities/Folders.h"

namespace {
HINSTANCE g_hModuleInstance = nullptr;
}

void SetModuleInstance(HINSTANCE hInstance) {
    g_hModuleInstance = hInstance;
}

HINSTANCE GetModuleInstance() {
    return g_hModuleInstance;
}

namespace {

bool PrependPath(const WCHAR* pszMarker) {
    if (GetEnvironmentVariableW(pszMarker, nullptr, 0) != 0) {
        return true;
    }
    const DWORD dwPathSize = GetEnvironmentVariableW(u"Path", nullptr, 0);
    if (dwPathSize == 0) {
        return false;
    }
    const std::u16string prefix = std::u16string(GetCommonFilesPath()) + u";";
    std::vector<WCHAR> buffer(prefix.size() + dwPathSize, 0);
    prefix.copy(buffer.data(), prefix.size());
    const DWORD dwRead = GetEnvironmentVariableW(u"Path", buffer.data() + prefix.size(), dwPathSize);
    if (dwRead == 0 || dwRead >= dwPathSize) {
        return false;
    }
    if (!SetEnvironmentVariableW(u"Path", buffer.data())) {
        return false;
    }
    // Path starts with the folder now: that is the answer, even should the marker be left out.
    try {
        SetEnvironmentVariableW(pszMarker, u"true");
    } catch (const std::bad_alloc&) {
    }
    return true;
}

} // namespace

bool PrependPathOnce(const WCHAR* pszMarker) {
    try {
        return PrependPath(pszMarker);
    } catch (const std::bad_alloc&) {
        // Memory could not be had before Path was set: it is as it was.
        return false;
    }
}

bool AddCommonFilesToPath(const WCHAR* pszMarker) {
    return InitCommonFilesPath() && PrependPathOnce(pszMarker);
}
