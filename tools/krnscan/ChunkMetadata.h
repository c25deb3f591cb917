// What a chunk's metadata text says about the chunk: where it lies in the job (sheet, side, byte
// and line offsets) and how its side's lines are laid out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace krnscan {

struct ChunkMetadata {
    unsigned page = 0;
    bool back = false;
    std::uint64_t byteOffset = 0;
    std::uint64_t numberOfBytes = 0;
    // "RGB", "BGR" or "SingleChannel".
    std::u16string pixels;
    // "BlackIsZero" or "WhiteIsZero".
    std::u16string pixelGender;
    // "None" or "JPG".
    std::u16string compression;
    // Absent with JPEG transfer.
    unsigned bytesPerLine = 0;
    unsigned bitsPerPixel = 0;
    unsigned width = 0;
    // The side's lines, on the chunk that ends it (0 before).
    unsigned length = 0;
    unsigned xResolution = 0;
    unsigned yResolution = 0;

    bool Jpeg() const { return compression == u"JPG"; }
};

// Nothing, with a one-line reason, when the text is not a metadata document or lacks a value.
std::optional<ChunkMetadata> ParseChunkMetadata(const std::u16string& text, std::string* error);

} // namespace krnscan
