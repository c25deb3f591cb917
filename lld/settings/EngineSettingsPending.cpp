// Stand-ins for the merge of device data into the supported settings and the conversion of the
// current settings into device records. They succeed and change nothing; the real operations
// replace this file.
#include "lld/settings/EngineSettings.h"

bool CScannerSettings_Eng::ApplyNvData() {
    return true;
}

bool CScannerSettings_Eng::ConvertXmlToSettings(BSTR) {
    return true;
}
