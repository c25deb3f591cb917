// The record one start of the recording stand-in leaves (format in RecorderFiles.h).
#pragma once

#include <string>
#include <vector>

namespace recorder {

// The program's own file name ("fwloader.exe"), from the executable this process runs.
std::string ProgramFileName();

// The record of this start: process id, account, working folder and the arguments.
std::string DescribeStart(const std::vector<std::string>& arguments);

// Appends the record to the program's records file in one write; false when it could not.
bool AppendRecord(const std::string& program, const std::string& record);

} // namespace recorder
