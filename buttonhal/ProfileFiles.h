// The button application's profile files, one a friendly name:
// "<program files>\Morvaleen\Pushlink 4.0\Profiles\<name>.pl".
#pragma once

#include <string>

namespace buttonhal {

// A friendly name that can name a file in the profile folder: not empty, without path
// separators, drive colons or "..", so that the file cannot lie outside the folder.
bool IsProfileName(const std::u16string& name);

// The profile file of the name; empty when the program-files folder cannot be found or the name
// is not a profile name.
std::u16string ProfilePath(const std::u16string& name);

// Copies the base name's profile to the unit's, unless the unit's exists already; a failure is
// ignored (false).
bool CopyProfile(const std::u16string& baseName, const std::u16string& unitName);

} // namespace buttonhal
