// A file the command line names, read whole before anything starts. Only a regular file is read:
// a FIFO would block the program (and whatever it had already taken) until a writer came, a
// device could stream without end and a directory holds no text. What is read is bounded.
#pragma once

#include <cstddef>
#include <string>

namespace krnscan {

// The file's bytes, or false with a one-line reason naming it as what ("the settings file"): a
// file that cannot be opened (the system's reason), one that is no regular file, or one of more
// than limit bytes.
bool ReadInputFile(const std::string& path, const std::string& what, std::size_t limit, std::string* bytes,
                   std::string* error);

} // namespace krnscan
