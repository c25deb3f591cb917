// The fill of the hardware image-processing page, which the module runs when a HAL is attached
// and when the host reports changes. The other pages' fills live in ConfigurationPage*.cpp,
// DocumentHandlingPageFill.cpp and ImagePageFill.cpp.
#include "ui/cfgpanel/NHScannerQTModule.h"

void NHScannerQTModule::UpdateHWIPSettings() {}
