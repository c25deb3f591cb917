// The ELF images mapped into the process, named the Windows way: an image's HMODULE is its load
// base (the address of its ELF header), so a module's handle is the same whoever asks and
// however it was loaded.
#pragma once

#include <string>
#include <string_view>

#include "platform/winapi/types.h"

namespace platform {

// The image that holds address, or null when no image holds it.
HMODULE ImageContaining(const void* address);

// The image that a dlopen handle loaded.
HMODULE ImageOfLibrary(void* library);

// The running executable's image (its host file: core/image_files.h).
HMODULE ExecutableImage();

// Whether handle is the load base of an image of the process.
bool IsImageBase(HMODULE handle);

// The host file of an image, or empty.
std::string ImageFile(HMODULE handle);

// The first image whose file name (without folder) is fileName, compared case-insensitively.
HMODULE FindImageByFileName(std::u16string_view fileName);

// The Windows-style path of a host file, also when the prefix is reached through a link.
std::u16string WindowsPathOfHostFile(const std::string& hostPath);

// The Windows-style path of the running executable's folder; empty when it is not known.
std::u16string ExecutableFolder();

} // namespace platform
