// The host files of the process's ELF images and their folders: the running executable, and the
// image (executable or shared library) that holds a given address.
#pragma once

#include <string>

namespace platform {

// The running executable, its links resolved; empty when it cannot be read.
std::string ExecutableFile();

// The image that holds address, as the dynamic loader names it; empty when no image holds it.
std::string ImageFileContaining(const void* address);

// The absolute folder of the image that holds address; empty when no image holds it.
std::string ImageFolderContaining(const void* address);

} // namespace platform
