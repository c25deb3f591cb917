// Level words of a logging class's features, as the diagnostics configuration would set them.
#pragma once

#include <string>

#include "support/log/LogInterface.h"

namespace testing_support {

// Sets the words of the feature and of its data feature (the name followed by ".Data"). The
// words live in the module's feature map, so they keep their values for the rest of the test
// process: each test sets the levels it relies on.
void SetFeatureLevels(CLogInterface& log, const std::u16string& feature, DWORD featureLevel, DWORD dataLevel);

} // namespace testing_support
