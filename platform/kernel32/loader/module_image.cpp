// The images of the process found through dl_iterate_phdr and dladdr, and their Windows file names.
#include "platform/kernel32/loader/module_image.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/core/image_files.h"
#include "platform/core/prefix.h"
#include "platform/kernel32/loader/module_search.h"
#include "platform/text/unicode.h"

namespace platform {
namespace {

struct ImageEntry {
    std::string file;
    const void* address; // an address inside the image's first loaded segment
};

int CollectImage(dl_phdr_info* info, std::size_t /*size*/, void* data) {
    auto* images = static_cast<std::vector<ImageEntry>*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type == PT_LOAD) {
            const auto address = reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
            images->push_back({info->dlpi_name != nullptr ? info->dlpi_name : "", address});
            break;
        }
    }
    return 0;
}

// Every image of the process; the executable's file name is left empty, as the loader knows it.
std::vector<ImageEntry> ListImages() {
    std::vector<ImageEntry> images;
    ::dl_iterate_phdr(&CollectImage, &images);
    return images;
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

} // namespace

HMODULE ImageContaining(const void* address) {
    Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0) {
        return nullptr;
    }
    return static_cast<HMODULE>(info.dli_fbase);
}

HMODULE ImageOfLibrary(void* library) {
    link_map* map = nullptr;
    if (library == nullptr || ::dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        return nullptr;
    }
    return ImageContaining(map->l_ld);
}

HMODULE ExecutableImage() {
    return ImageContaining(reinterpret_cast<const void*>(::getauxval(AT_PHDR)));
}

bool IsImageBase(HMODULE handle) {
    return handle != nullptr && ImageContaining(handle) == handle;
}

std::string ImageFile(HMODULE handle) {
    if (!IsImageBase(handle)) {
        return {};
    }
    return ImageFileContaining(handle);
}

HMODULE FindImageByFileName(std::u16string_view fileName) {
    for (const ImageEntry& image : ListImages()) {
        const std::u16string file = Utf8ToUtf16(image.file.empty() ? ExecutableFile() : image.file);
        if (EqualsNoCase(FileNamePart(file), fileName)) {
            return ImageContaining(image.address);
        }
    }
    return nullptr;
}

std::u16string WindowsPathOfHostFile(const std::string& hostPath) {
    const std::string drive = PrefixFolder() + "/drive_c";
    if (hostPath.rfind(drive + "/", 0) == 0) {
        return ToWindowsPath(hostPath);
    }
    // The file may have been reached through the prefix's real location (the executable's path
    // always is): express it relative to the drive's real location.
    const std::string realDrive = RealPath(drive);
    const std::string realFile = RealPath(hostPath);
    if (!realDrive.empty() && realFile.rfind(realDrive + "/", 0) == 0) {
        return ToWindowsPath(drive + realFile.substr(realDrive.size()));
    }
    return ToWindowsPath(hostPath);
}

std::u16string ExecutableFolder() {
    const std::string executable = ExecutableFile();
    if (executable.empty()) {
        return {};
    }
    const std::u16string path = WindowsPathOfHostFile(executable);
    const std::size_t slash = path.find_last_of(u'\\');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

} // namespace platform
