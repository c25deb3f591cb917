// The appending text log of the service's installation housekeeping.
#pragma once

#include "platform/winapi/types.h"

// Appends one whole-second time-stamped entry to "C:\Log\CoInstaller.log" (the folder is not
// created). Returns the open's error when the file cannot be opened (ENOMEM when memory runs out
// there), else the result of closing it. Never raises: an entry that cannot be formatted for want
// of memory is left out, and the file is closed on every path.
int WriteCoInstallerLog(const WCHAR* pszFormat, ...);
