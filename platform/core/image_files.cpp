// The running executable's file, and the image file and folder that hold an address.
#include "platform/core/image_files.h"

#include <dlfcn.h>
#include <sys/auxv.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {

std::string ExecutableFile() {
    char resolved[PATH_MAX];
    return ::realpath("/proc/self/exe", resolved) != nullptr ? std::string(resolved) : std::string();
}

std::string ImageFileContaining(const void* address) {
    Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0) {
        return {};
    }
    // The loader knows the executable only by the name it was started with.
    Dl_info executable{};
    const auto programHeaders = reinterpret_cast<const void*>(::getauxval(AT_PHDR));
    if (::dladdr(programHeaders, &executable) != 0 && executable.dli_fbase == info.dli_fbase) {
        return ExecutableFile();
    }
    return info.dli_fname != nullptr ? std::string(info.dli_fname) : std::string();
}

std::string ImageFolderContaining(const void* address) {
    const std::string file = ImageFileContaining(address);
    if (file.empty()) {
        return {};
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return error ? std::string() : absolute.parent_path().string();
}

} // namespace platform
