// Claiming a dump file's name, its time stamp and name, and writing it.
#include "support/log/LogDataFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/core/prefix.h"
#include "platform/msvcrt/crt_files.h"
#include "platform/text/format.h"

namespace {

enum class Claim { Claimed, Taken, Failed };

// Creates the file empty, only if no file of that name exists, so that no other dump (of another
// object, or of another thread of this one) is ever overwritten. The run time's streams have no
// exclusive mode, so the name is claimed here and then written through a text-mode stream.
Claim ClaimFileName(const std::u16string& strFileName) {
    const std::string host = platform::ToHostPath(strFileName);
    if (host.empty()) {
        return Claim::Failed;
    }
    const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return errno == EEXIST ? Claim::Taken : Claim::Failed;
    }
    ::close(fd);
    return Claim::Claimed;
}

} // namespace

std::u16string FormatLogDataTimeStamp(const SYSTEMTIME& utc) {
    return platform::FormatWide(u"%04d-%02d-%02d %02d.%02d.%02d", utc.wYear, utc.wMonth, utc.wDay, utc.wHour,
                                utc.wMinute, utc.wSecond);
}

std::u16string FormatLogDataFileName(const std::u16string& strPrefix, LONG lNumber,
                                     const std::u16string& strFeature, const WCHAR* pszLabel,
                                     const WCHAR* pszExtension) {
    return platform::FormatWide(u"%s-%04d-%s-%s.%s", strPrefix.c_str(), lNumber, strFeature.c_str(), pszLabel,
                                pszExtension);
}

LogDataFileResult WriteNewLogDataFile(const std::u16string& strFileName, const WCHAR* pszText) {
    if (strFileName.size() > kMaxLogDataFileName) {
        return LogDataFileResult::Failed;
    }
    switch (ClaimFileName(strFileName)) {
    case Claim::Taken:
        return LogDataFileResult::NameTaken;
    case Claim::Failed:
        return LogDataFileResult::Failed;
    case Claim::Claimed:
        break;
    }
    FILE* pFile = nullptr;
    if (_wfopen_s(&pFile, strFileName.c_str(), u"w") != 0 || pFile == nullptr) {
        return LogDataFileResult::Failed;
    }
    const bool bWritten = fputws(pszText, pFile) >= 0;
    const bool bClosed = std::fclose(pFile) == 0;
    return bWritten && bClosed ? LogDataFileResult::Written : LogDataFileResult::Failed;
}
