// The firmware check's comparison of the driver's default firmware with the scanner's running one.
#pragma once

#include <string>

// Whether the default version is greater than the running one, compared as texts character code
// by character code (a longer text that starts with the other is the greater), after the running
// version's first "a" has become "." and then its first "T" "0".
bool IsNewerFirmware(std::u16string strDefault, std::u16string strRunning);
