// What a chunk's metadata says about the chunk: where it lies in the job (sheet, side, byte and
// line offsets), how its side's lines are laid out and, on a side's last chunk, the sheet's
// condition and control sheet. Parsed once, where the chunk is handed out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/xmlstore/MSXML6StoreSTL.h"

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
    // The side's lines and bytes, on the chunk that ends it (0 before).
    unsigned length = 0;
    std::uint64_t imageSize = 0;
    // The side's bytes as the driver expects them from the page's length (0: not said).
    std::uint64_t estimateImageSize = 0;
    unsigned xResolution = 0;
    unsigned yResolution = 0;

    // The sheet's condition the driver tells without ending the job (a waited double feed, a
    // folded corner), with its text; 0 and empty without one.
    long errorCode = 0;
    std::u16string description;
    // The control sheet's name when the sheet is one ("Gray", "Gray_Back"); empty otherwise.
    std::u16string controlSheet;

    bool Jpeg() const { return compression == u"JPG"; }
};

// Nothing, with a one-line reason, when the text is not a metadata document or lacks a value.
std::optional<ChunkMetadata> ParseChunkMetadata(const std::u16string& text, std::string* error);
// The same of the Result element the store stands on (its position is kept).
std::optional<ChunkMetadata> ParseChunkMetadata(MSXML6StoreSTL& store, std::string* error);

} // namespace krnscan
