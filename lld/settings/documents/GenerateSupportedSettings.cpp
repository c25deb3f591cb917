// Build-time generator: writes the supported-settings documents 110 and 111 as the resources
// hold them.
//     krn_generate_supported_settings <file for 110> <file for 111>
#include <cstdio>
#include <fstream>
#include <string>

#include "lld/settings/documents/SupportedSettings.h"

namespace {

// Builds the complete bytes before it opens the file, so a tree that cannot be written leaves a
// file already at that path as it was.
bool WriteDocument(int resourceId, const char* path) {
    std::string bytes;
    if (!settings_documents::DocumentBytes(settings_documents::SupportedSettings(resourceId), bytes)) {
        std::fprintf(stderr, "document %d holds text that is not ASCII\n", resourceId);
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, and a failed flush sets the stream's error state.
    // The test below therefore covers opening, writing and flushing at once.
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <file for 110> <file for 111>\n", argv[0]);
        return 2;
    }
    // The && stops at the first failure: if 110 fails, 111 is not attempted and the exit code is
    // 1.
    const bool written = WriteDocument(settings_documents::kStandardDocument, argv[1]) &&
                         WriteDocument(settings_documents::kSrgbDocument, argv[2]);
    return written ? 0 : 1;
}
