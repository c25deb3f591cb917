// The fills of the configuration, document, image and hardware image-processing pages and the
// maintenance reminder's tick, which the module runs when a HAL is attached, when the host
// reports changes and once a second. Each page brings its own body.
#include "ui/cfgpanel/NHScannerQTModule.h"

bool NHScannerQTModule::GetScannerInfo() {
    return false;
}

void NHScannerQTModule::UpdateHWIPSettings() {}

void NHScannerQTModule::slotTimerElapsed() {}
