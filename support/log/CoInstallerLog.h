// The appending text log of the service's installation housekeeping.
#pragma once

#include "platform/winapi/types.h"

// Appends one whole-second time-stamped entry to "C:\Log\CoInstaller.log" (the folder is not
// created). Returns the open's error when the file cannot be opened, else the result of closing it.
int WriteCoInstallerLog(const WCHAR* pszFormat, ...);
