// A fresh, empty prefix for a test process, removed again when the process ends.
#pragma once

#include <string>

namespace testing_support {

// Creates a new prefix folder under the temporary folder and points KRN_PREFIX at it.
// Returns its host path.
std::string MakeFreshPrefix();

// Removes a prefix made by MakeFreshPrefix.
void RemovePrefix(const std::string& path);

} // namespace testing_support
