// The folder a program's files go into (the scan program's sides, the panel host's pictures):
// made when missing, and tried with a file of its own before anything is started, so that a folder
// that takes no file (read-only, full, not a folder) is told before a sheet is fed or the stack
// comes up.
#pragma once

#include <string>
#include <vector>

namespace scannerstack {

// False, with a one-line reason naming the system's cause, when it cannot be made or written.
// *made (when given): the folders it made, innermost first, for RemoveMadeFolders.
bool PrepareOutputFolder(const std::string& folder, std::string* error,
                         std::vector<std::string>* made = nullptr);

// Removes the folders that PrepareOutputFolder made, as long as each is empty: a run that ends
// without a file leaves none behind.
void RemoveMadeFolders(const std::vector<std::string>& made);

} // namespace scannerstack
