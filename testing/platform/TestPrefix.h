// A fresh, empty prefix for a test process, removed again when the process ends.
#pragma once

#include <string>

namespace testing_support {

// Creates a new prefix folder under the temporary folder (or under parent, when given) and makes
// it the process's prefix (platform::SetPrefixFolder, which points KRN_PREFIX at it for child
// processes). Returns its host path; *previous, when given, receives the prefix it replaced. The
// prefix pins its creator as an elevated administrator (AdministratorPins.h).
std::string MakeFreshPrefix(std::string* previous = nullptr, const std::string& parent = {});

// Removes a prefix made by MakeFreshPrefix, once the programs that run for it have ended
// (PrefixPrograms.h); says so on standard error when it cannot.
void RemovePrefix(const std::string& path);

} // namespace testing_support
