// The scanner-power event that the HAL service sets while its scanner is present: opening a
// scanner, and the status of a locked one, depend on it.
#pragma once

#include <string>

// "Global\KRN_VID_F2C4_PID_01B3#5_1A2B_0_1_ON" for the path
// \\?\usb#vid_f2c4&pid_01b3#5&1a2b&0&1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}; false when the path
// lacks "VID_" or the imaging class after it (letter case aside).
bool MakeScannerPowerEventName(const std::u16string& strDevicePath, std::u16string& strName);

// Whether the event exists and is set.
bool IsScannerPowerOn(const std::u16string& strDevicePath);
