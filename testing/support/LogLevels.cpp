// SetFeatureLevels.
#include "testing/support/LogLevels.h"

namespace testing_support {

// For feature u"Scan", featureLevel goes to the word of u"Scan" and dataLevel to that of
// u"Scan.Data".
void SetFeatureLevels(CLogInterface& log, const std::u16string& feature, DWORD featureLevel,
                      DWORD dataLevel) {
    log.LookupFeature(feature)->store(featureLevel);
    log.LookupFeature(feature + u".Data")->store(dataLevel);
}

} // namespace testing_support
