// What the driver installation does with the scanner's TWAIN data source: lays the built module
// into the TWAIN folder of the prefix, where the driver key's TWAIN_64_PATH names it and the
// driver reads its version record from.
#pragma once

#include <string>

#include "platform/winapi/types.h"

inline constexpr char16_t kDataSourcePath[] = u"C:\\Windows\\twain_32\\Morvaleen\\KRNTestDS.ds";

// Copies builtDataSource (a host path) to kDataSourcePath. ERROR_SUCCESS, or ERROR_FILE_NOT_FOUND
// when it cannot be laid.
DWORD InstallDataSource(const std::u16string& builtDataSource);
