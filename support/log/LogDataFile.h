// The numbered dump files of the log mixin in the LOGDATA folder: their names and their content.
#pragma once

#include <cstddef>
#include <string>

#include "platform/winapi/types.h"

// The longest dump-file name (the path included) that is written.
constexpr std::size_t kMaxLogDataFileName = 2047;

// "YYYY-MM-DD hh.mm.ss", the part of the names that tells when the object was set up.
std::u16string FormatLogDataTimeStamp(const SYSTEMTIME& utc);

// prefix-NNNN-feature-label.extension, the number at least four digits.
std::u16string FormatLogDataFileName(const std::u16string& strPrefix, LONG lNumber,
                                     const std::u16string& strFeature, const WCHAR* pszLabel,
                                     const WCHAR* pszExtension);

enum class LogDataFileResult {
    Written,
    // A file of that name exists already; it is left as it is.
    NameTaken,
    // The folder is missing, the name is too long or the file cannot be written.
    Failed,
};

// Creates the file only when no file of that name exists and writes the text through a text-mode
// stream: 8-bit characters in the configured code page (a character it lacks becomes "?"), each
// line feed as CR LF, no byte-order mark.
LogDataFileResult WriteNewLogDataFile(const std::u16string& strFileName, const WCHAR* pszText);
