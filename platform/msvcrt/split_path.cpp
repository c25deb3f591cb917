// _wsplitpath_s: the parts found and copied into the caller's buffers, each checked for size.
#include "platform/msvcrt/split_path.h"

#include <cerrno>
#include <string_view>

#include "platform/text/unicode.h"

namespace {

// Splits a path by cutting views off its front, drive first, then folder, then name and extension,
// and copies them out only once all are known to fit. For "C:\a.b\c.tar.gz" the parts are "C:",
// "\a.b\", "c.tar" and ".gz".
struct Part {
    WCHAR* buffer;
    std::size_t size;
    std::u16string_view text;
};

bool ValidPair(const Part& part) {
    return (part.buffer == nullptr) == (part.size == 0);
}

void Clear(Part (&parts)[4]) {
    for (Part& part : parts) {
        // Also runs for mismatched pairs, where a buffer of size 0 must not be written to.
        if (part.buffer != nullptr && part.size > 0) {
            part.buffer[0] = 0;
        }
    }
}

} // namespace

errno_t _wsplitpath_s(const WCHAR* path, WCHAR* drive, std::size_t driveNumberOfElements, WCHAR* dir,
                      std::size_t dirNumberOfElements, WCHAR* fname, std::size_t nameNumberOfElements,
                      WCHAR* ext, std::size_t extNumberOfElements) {
    Part parts[4] = {{drive, driveNumberOfElements, {}},
                     {dir, dirNumberOfElements, {}},
                     {fname, nameNumberOfElements, {}},
                     {ext, extNumberOfElements, {}}};
    if (path == nullptr || !ValidPair(parts[0]) || !ValidPair(parts[1]) || !ValidPair(parts[2]) ||
        !ValidPair(parts[3])) {
        Clear(parts);
        return EINVAL;
    }

    std::u16string_view rest(path, platform::WideLength(path));
    if (rest.size() >= 2 && rest[1] == u':') {
        parts[0].text = rest.substr(0, 2);
        rest.remove_prefix(2);
    }
    const std::size_t slash = rest.find_last_of(u"\\/");
    if (slash != std::u16string_view::npos) {
        parts[1].text = rest.substr(0, slash + 1);
        rest.remove_prefix(slash + 1);
    }
    // The folder is already removed, so a dot in its name cannot be taken for the extension.
    // Without a dot, npos makes the whole rest the name.
    const std::size_t dot = rest.rfind(u'.');
    parts[2].text = rest.substr(0, dot);
    if (dot != std::u16string_view::npos) {
        parts[3].text = rest.substr(dot);
    }

    // All sizes are checked before the first copy. The >= keeps room for the null: ".gz" needs 4
    // elements.
    for (const Part& part : parts) {
        if (part.buffer != nullptr && part.text.size() >= part.size) {
            Clear(parts);
            return ERANGE;
        }
    }
    for (const Part& part : parts) {
        if (part.buffer != nullptr) {
            part.text.copy(part.buffer, part.text.size());
            part.buffer[part.text.size()] = 0;
        }
    }
    return 0;
}
