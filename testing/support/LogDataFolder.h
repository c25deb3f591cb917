// The LOGDATA folder of the test prefix, where logging classes write their dump files.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

inline constexpr char16_t kLogDataFolder[] = u"C:\\ProgramData\\Morvaleen\\Diagnostics\\LOGDATA";

// Creates the folder with its parents (the logging classes never create it). False on failure.
bool CreateLogDataFolder();

// Removes the folder and everything in it.
void RemoveLogDataFolder();

// The names of the files in the folder, sorted; empty when the folder does not exist.
std::vector<std::string> LogDataFileNames();

// The bytes of one file of the folder, by name; empty when it cannot be read.
std::string ReadLogDataFile(const std::string& name);

} // namespace testing_support
