// The fills of the document, image and hardware image-processing pages, which the module runs
// when a HAL is attached and when the host reports changes. Each page brings its own body; the
// configuration page's fill and its reminder tick live in ConfigurationPage*.cpp.
#include "ui/cfgpanel/NHScannerQTModule.h"

void NHScannerQTModule::UpdateDocSettings() {}

void NHScannerQTModule::UpdateImgSettings() {}

void NHScannerQTModule::UpdateHWIPSettings() {}
