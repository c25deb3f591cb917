// The emitter library stand-in: Emit appends each line to the library's log file in the prefix.
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "EmitterLog.h"
#include "interfaces/OrvDiagConfig.h"
#include "platform/core/entry_guard.h"
#include "platform/core/prefix.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/text/unicode.h"
#include "platform/winapi/module_export.h"

namespace {

std::mutex g_fileLock;

std::u16string Text(const WCHAR* text) {
    return text != nullptr ? std::u16string(text) : std::u16string();
}

// The log file's host path, from this library's own file name.
std::string LogFile() {
    WCHAR path[MAX_PATH] = {};
    const HMODULE self = platform::ModuleFromAddress(reinterpret_cast<const void*>(&LogFile));
    const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    std::u16string name(path, length);
    if (const size_t slash = name.find_last_of(u"\\/"); slash != std::u16string::npos) {
        name.erase(0, slash + 1);
    }
    if (const size_t dot = name.find_last_of(u'.'); dot != std::u16string::npos) {
        name.erase(dot);
    }
    return platform::ToHostPath(std::u16string(emitter::kLogFolder) + name + emitter::kLogExtension);
}

// One line of the log file: the fields tab-separated, in the order of Emit's arguments.
void AppendLine(LPWSTR pszCompany, LONG lClass, DWORD dwProcessId, DWORD dwThreadId, LPWSTR pszTimeStamp,
                LPWSTR pszSource, LPWSTR pszText) {
    const std::u16string line = Text(pszTimeStamp) + u"\t" + Text(pszCompany) + u"\t" +
                                platform::Utf8ToUtf16(std::to_string(lClass)) + u"\t" +
                                platform::Utf8ToUtf16(std::to_string(dwProcessId)) + u"\t" +
                                platform::Utf8ToUtf16(std::to_string(dwThreadId)) + u"\t" + Text(pszSource) +
                                u"\t" + Text(pszText) + u"\n";
    const std::string bytes = platform::Utf16ToUtf8(line);
    const std::string file = LogFile();
    if (file.empty()) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_fileLock);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    if (std::FILE* out = std::fopen(file.c_str(), "ab")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}

} // namespace

// An emitter never fails its caller.
KRN_EXPORT void Emit(LPWSTR pszCompany, LONG lClass, DWORD dwProcessId, DWORD dwThreadId, LPWSTR pszTimeStamp,
                     LPWSTR pszSource, LPWSTR pszText) {
    platform::GuardWithoutAnswer(
        [&] { AppendLine(pszCompany, lClass, dwProcessId, dwThreadId, pszTimeStamp, pszSource, pszText); });
}

// The type check of the export against the system's declaration.
static_assert(std::is_same_v<decltype(&Emit), OrvDiagEmitProc>);
