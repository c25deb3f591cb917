// WriteCoInstallerLog: one time-stamped entry appended to the housekeeping log.
#include "support/log/CoInstallerLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/text/format.h"
#include "platform/win32.h"

namespace {

// One entry into the open file. Memory that cannot be had leaves the entry out; nothing is
// raised, so the caller always closes the file.
void WriteEntry(FILE* pFile, const WCHAR* pszFormat, std::va_list args) noexcept {
    try {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        std::u16string entry =
            platform::FormatWide(u"%d/%02d/%02d %02d:%02d:%02d:%03d ", now.wYear, now.wMonth, now.wDay,
                                 now.wHour, now.wMinute, now.wSecond, 0);
        entry += platform::FormatWideV(pszFormat, args);
        // The text-mode stream turns the line feed into CR LF.
        entry += u"\n";
        fputws(entry.c_str(), pFile);
    } catch (...) {
    }
}

} // namespace

int WriteCoInstallerLog(const WCHAR* pszFormat, ...) {
    FILE* pFile = nullptr;
    const int error = _wfopen_s(&pFile, u"C:\\Log\\CoInstaller.log", u"a+");
    if (error != 0 || pFile == nullptr) {
        return error != 0 ? error : -1;
    }
    std::va_list args;
    va_start(args, pszFormat);
    WriteEntry(pFile, pszFormat, args);
    va_end(args);
    return fclose(pFile);
}
