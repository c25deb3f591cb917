// The button adapter's profile files, named by the friendly names a unit's driver key holds (any
// process that may write the key chooses them). The input gives the base name and a unit's name
// (length-prefixed UTF-16); the unit's profile is copied from the base's, as the adapter does for
// a numbered unit. A name that passes as a profile name must name a file directly inside the
// profile folder, and the copy may make no file anywhere else.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "buttonhal/ProfileFiles.h"
#include "fuzz/FuzzInput.h"
#include "platform/core/prefix.h"

namespace {

constexpr char16_t kBaseName[] = u"QL8872";

// The profile folder on the host, with the base's profile in it.
const std::filesystem::path& ProfileFolder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path base = platform::ToHostPath(buttonhal::ProfilePath(kBaseName));
        std::error_code error;
        std::filesystem::create_directories(base.parent_path(), error);
        std::ofstream(base, std::ios::binary) << "[Profile]\r\n";
        return base.parent_path();
    }();
    return folder;
}

// What the folder holds besides the base's profile, removed so that every input starts alike.
std::size_t RemoveCopies() {
    std::size_t removed = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(ProfileFolder(), error)) {
        if (entry.path().filename() != std::u16string(kBaseName) + u".pl") {
            std::filesystem::remove_all(entry.path(), error);
            ++removed;
        }
    }
    return removed;
}

// A profile name's file lies directly inside the profile folder.
void CheckPlace(const std::u16string& name) {
    const std::u16string path = buttonhal::ProfilePath(name);
    if (path.empty()) {
        return;
    }
    const std::filesystem::path host = platform::ToHostPath(path);
    if (host.parent_path() != ProfileFolder() || host.filename() == ".." || host.filename() == ".") {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::u16string baseName = fuzz::FuzzInput::Wide(input.Chunk());
    const std::u16string unitName = fuzz::FuzzInput::Wide(input.Chunk());
    RemoveCopies();
    const std::filesystem::path vendor = ProfileFolder().parent_path().parent_path();
    const auto before = std::distance(std::filesystem::recursive_directory_iterator(vendor),
                                      std::filesystem::recursive_directory_iterator());
    CheckPlace(baseName);
    CheckPlace(unitName);
    const bool copied = buttonhal::CopyProfile(baseName, unitName);
    buttonhal::CopyProfile(kBaseName, unitName);
    // A copy lands in the profile folder or nowhere: anything new elsewhere under the vendor's
    // folder came from a name that escaped it.
    const std::size_t copies = RemoveCopies();
    const auto after = std::distance(std::filesystem::recursive_directory_iterator(vendor),
                                     std::filesystem::recursive_directory_iterator());
    if (after != before || (copied && copies == 0)) {
        __builtin_trap();
    }
    return 0;
}
