// IsWow64Windows, and a file's version text through the version library looked up at run time.
#include "support/utilities/SystemInfo.h"

#include <vector>

#include "platform/text/format.h"
#include "platform/win32.h"

namespace {

using GetSystemWow64DirectoryProc = UINT (*)(LPWSTR, UINT);
using GetFileVersionInfoSizeProc = DWORD (*)(LPCWSTR, LPDWORD);
using GetFileVersionInfoProc = BOOL (*)(LPCWSTR, DWORD, DWORD, LPVOID);
using VerQueryValueProc = BOOL (*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);

// One entry of the translation table in a version resource: two 16-bit words, language before code
// page, 4 bytes in all. GetFileVersionString lays this struct over the bytes it is handed, so the
// order and size of the fields must stay as they are.
struct LanguageCodePage {
    WORD wLanguage;
    WORD wCodePage;
};

} // namespace

// The query is looked up by name at run time, so a kernel32 without it gives false here instead of
// a program that fails to load.
bool IsWow64Windows() {
    HMODULE hKernel = GetModuleHandleW(u"kernel32.dll");
    if (hKernel == nullptr) {
        return false;
    }
    auto pGetWow64Directory =
        reinterpret_cast<GetSystemWow64DirectoryProc>(GetProcAddress(hKernel, "GetSystemWow64DirectoryW"));
    if (pGetWow64Directory == nullptr) {
        return false;
    }
    WCHAR buffer[MAX_PATH] = {0};
    // The call gives a length, or the size it would need when the buffer is too short. Either is
    // nonzero and proves that the query is implemented.
    if (pGetWow64Directory(buffer, MAX_PATH) != 0) {
        return true;
    }
    // Zero alone does not decide: 32-bit Windows exports the function too, and tells itself apart
    // by this one error code.
    return GetLastError() != ERROR_CALL_NOT_IMPLEMENTED;
}

std::u16string GetFileVersionString(const std::u16string& strFilePath) {
    // The fallback is in place from the start, so each early return and each failed query below
    // hands it back.
    std::u16string result = u"X, X, X, X";
    HMODULE hVersion = LoadLibraryW(u"Version.dll");
    if (hVersion == nullptr) {
        return result;
    }
    auto pGetSize =
        reinterpret_cast<GetFileVersionInfoSizeProc>(GetProcAddress(hVersion, "GetFileVersionInfoSizeW"));
    auto pGetInfo = reinterpret_cast<GetFileVersionInfoProc>(GetProcAddress(hVersion, "GetFileVersionInfoW"));
    auto pQuery = reinterpret_cast<VerQueryValueProc>(GetProcAddress(hVersion, "VerQueryValueW"));
    if (pGetSize == nullptr || pGetInfo == nullptr || pQuery == nullptr) {
        FreeLibrary(hVersion);
        return result;
    }

    DWORD dwHandle = 0;
    // A size of 0 means that no version data could be found, as for a missing file or one without
    // a version resource.
    const DWORD dwSize = pGetSize(strFilePath.c_str(), &dwHandle);
    if (dwSize != 0) {
        std::vector<BYTE> info(dwSize, 0);
        if (pGetInfo(strFilePath.c_str(), 0, dwSize, info.data())) {
            LanguageCodePage* pTranslation = nullptr;
            UINT uLength = 0;
            // The pointer that comes back points into info and owns nothing. The length is in
            // bytes here, and the check against the struct's size makes sure of one full entry
            // before it is read.
            if (pQuery(info.data(), u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&pTranslation),
                       &uLength) &&
                pTranslation != nullptr && uLength >= sizeof(LanguageCodePage)) {
                // The block is named by exactly eight hex digits, hence the zero padding: language
                // 0x0409 with code page 0x04b0 asks for \StringFileInfo\040904b0\FileVersion.
                const std::u16string query =
                    platform::FormatWide(u"\\StringFileInfo\\%04x%04x\\FileVersion", pTranslation->wLanguage,
                                         pTranslation->wCodePage);
                WCHAR* pVersion = nullptr;
                UINT uVersionLength = 0;
                if (pQuery(info.data(), query.c_str(), reinterpret_cast<LPVOID*>(&pVersion),
                           &uVersionLength) &&
                    pVersion != nullptr) {
                    // Copies the text up to its terminator while info, which holds it, is still
                    // alive.
                    result = pVersion;
                }
            }
        }
    }
    FreeLibrary(hVersion);
    return result;
}
