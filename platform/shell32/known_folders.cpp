// The path of each known folder, made when asked, and SHGetFolderPathW.
#include "platform/shell32/known_folders.h"

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/advapi32/user_names.h"
#include "platform/core/entry_guard.h"
#include "platform/core/prefix.h"
#include "platform/kernel32/file/files.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

DWORD CreateFolderTree(const std::u16string& folder) {
    const std::string host = ToHostPath(folder);
    if (host.empty()) {
        return ERROR_PATH_NOT_FOUND;
    }
    std::error_code ec;
    std::filesystem::create_directories(host, ec);
    return ec ? FileErrorFromErrno(ec.value(), host) : ERROR_SUCCESS;
}

} // namespace

std::u16string KnownFolderPath(int csidl) {
    switch (csidl & ~CSIDL_FLAG_MASK) {
    case CSIDL_LOCAL_APPDATA: {
        const std::u16string user = EffectiveUserName();
        return user.empty() ? std::u16string() : u"C:\\Users\\" + user + u"\\AppData\\Local";
    }
    case CSIDL_COMMON_APPDATA:
        return u"C:\\ProgramData";
    case CSIDL_WINDOWS:
        return kWindowsFolder;
    case CSIDL_SYSTEM:
        return kSystemFolder;
    case CSIDL_PROGRAM_FILES:
    case CSIDL_PROGRAM_FILESX86:
        return u"C:\\Program Files";
    case CSIDL_PROGRAM_FILES_COMMON:
    case CSIDL_PROGRAM_FILES_COMMONX86:
        return u"C:\\Program Files\\Common Files";
    default:
        return {};
    }
}

} // namespace platform

HRESULT SHGetFolderPathW(HWND /*hwnd*/, int csidl, HANDLE /*hToken*/, DWORD /*dwFlags*/, LPWSTR pszPath) {
    return platform::GuardHresult([&]() -> HRESULT {
        if (pszPath == nullptr) {
            return E_INVALIDARG;
        }
        pszPath[0] = 0;
        const std::u16string folder = platform::KnownFolderPath(csidl);
        if (folder.empty()) {
            return E_INVALIDARG;
        }
        if ((csidl & CSIDL_FLAG_CREATE) != 0) {
            const DWORD error = platform::CreateFolderTree(folder);
            if (error != ERROR_SUCCESS) {
                return HRESULT_FROM_WIN32(error);
            }
        }
        folder.copy(pszPath, folder.size());
        pszPath[folder.size()] = 0;
        return S_OK;
    });
}
