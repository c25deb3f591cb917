#include "support/log/CoInstallerLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/text/format.h"
#include "platform/win32.h"

int WriteCoInstallerLog(const WCHAR* pszFormat, ...) {
    FILE* pFile = nullptr;
    const int error = _wfopen_s(&pFile, u"C:\\Log\\CoInstaller.log", u"a+");
    if (error != 0 || pFile == nullptr) {
        return error != 0 ? error : -1;
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::u16string entry = platform::FormatWide(u"%d/%02d/%02d %02d:%02d:%02d:%03d ", now.wYear, now.wMonth,
                                                now.wDay, now.wHour, now.wMinute, now.wSecond, 0);
    std::va_list args;
    va_start(args, pszFormat);
    entry += platform::FormatWideV(pszFormat, args);
    va_end(args);
    // The text-mode stream turns the line feed into CR LF.
    entry += u"\n";
    fputws(entry.c_str(), pFile);
    return fclose(pFile);
}
