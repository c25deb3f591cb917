// One job of chunks as the way to the scanner hands them out: the sides written are those whose
// chunks fit together, a job that ends while a side is still coming fails, and a side whose file
// cannot be written whole (a disk that fills at the last write) is a failure, never a file under
// its own name.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/ScanLLD.h"
#include "testing/platform/ScratchFolder.h"
#include "tools/krnscan/ScanJob.h"

namespace krnscan::scan_job_test {
namespace {

// The boundaries a chunk can end with, by what they mean to a side.
constexpr DWORD kGoesOn = kBoundaryInsideSide;
constexpr DWORD kOtherSideFollows = kBoundarySideEnd;
constexpr DWORD kSheetEnds = kBoundarySheetEnd;
constexpr DWORD kJobEnds = kBoundaryJobEnd;

// Grey lines of 16 pixels; a side of four lines, handed out in halves.
constexpr unsigned kLine = 16;
constexpr std::size_t kSideBytes = 4 * kLine;
constexpr std::size_t kHalf = kSideBytes / 2;

// One chunk of the script: its side, where its bytes say they go, how many there are and its
// boundary; without a side, a chunk without metadata.
struct Piece {
    std::optional<bool> back;
    std::uint64_t offset = 0;
    std::size_t bytes = 0;
    DWORD boundary = kGoesOn;
};

Piece Front(std::uint64_t offset, std::size_t bytes, DWORD boundary) {
    return {false, offset, bytes, boundary};
}
Piece Back(std::uint64_t offset, std::size_t bytes, DWORD boundary) {
    return {true, offset, bytes, boundary};
}
// The end of the job in a chunk of its own.
Piece End() {
    return {std::nullopt, 0, 0, kJobEnds};
}

// The byte of a side at an offset: each side's bytes differ from the other's and from place to place.
unsigned char SideByte(bool back, std::size_t at) {
    return static_cast<unsigned char>((back ? 0x80 : 0x10) + at);
}

// Hands out the script's chunks of sheet 1, one a Read, as the driver does; a Read past its end
// fails, so that a job that does not stop where it should is seen.
class ScriptedChunks {
public:
    ScriptedChunks(std::vector<Piece> pieces, std::u16string compression = u"None")
        : m_pieces(std::move(pieces)), m_compression(std::move(compression)) {}

    DriverAnswer Read(BYTE* /*buffer*/, SIZE_T /*capacity*/, DriverChunk* chunk) {
        if (m_next == m_pieces.size()) {
            return {0x8002, u"read after the end of the script"};
        }
        const Piece& piece = m_pieces[m_next++];
        m_bytes.clear();
        for (std::size_t i = 0; i < piece.bytes; ++i) {
            m_bytes.push_back(SideByte(piece.back.value_or(false), piece.offset + i));
        }
        chunk->stBytes = piece.bytes;
        chunk->pbyData = m_bytes.data();
        chunk->dwBoundary = static_cast<decltype(chunk->dwBoundary)>(piece.boundary);
        if (piece.back) {
            ChunkMetadata meta;
            meta.page = 1;
            meta.back = *piece.back;
            meta.byteOffset = piece.offset;
            meta.numberOfBytes = piece.bytes;
            meta.pixels = u"SingleChannel";
            meta.pixelGender = u"BlackIsZero";
            meta.compression = m_compression;
            meta.bitsPerPixel = 8;
            meta.bytesPerLine = m_compression == u"JPG" ? 0 : kLine;
            meta.width = kLine;
            meta.xResolution = meta.yResolution = 100;
            meta.estimateImageSize = kSideBytes;
            chunk->meta = meta;
        }
        return {};
    }

private:
    std::vector<Piece> m_pieces;
    std::u16string m_compression;
    std::size_t m_next = 0;
    std::vector<BYTE> m_bytes;
};

class KrnScanJobTest : public ::testing::Test {
protected:
    testing_support::ScratchFolder m_scratch{"krnscan-job"};
    void SetUp() override {
        options.output = m_scratch.Path();
        options.format = FileFormat::Pnm;
    }

    // The job's summary, or nothing with its error.
    std::optional<ScanSummary> Run(ScriptedChunks& chunks, std::string* error) {
        ScanJob job([&](BYTE* buffer, SIZE_T capacity,
                        DriverChunk* chunk) { return chunks.Read(buffer, capacity, chunk); },
                    options, nullptr);
        return job.Run(error);
    }

    // The files of the output folder, each with its size.
    std::map<std::string, std::uintmax_t> Files() const {
        std::map<std::string, std::uintmax_t> files;
        for (const auto& entry : std::filesystem::directory_iterator(options.output)) {
            files[entry.path().filename().string()] = std::filesystem::file_size(entry.path());
        }
        return files;
    }

    // The side's raster as its PGM file holds it after the header.
    std::vector<unsigned char> Raster(const std::string& name) const {
        std::vector<unsigned char> bytes;
        FILE* file = std::fopen((std::filesystem::path(options.output) / name).c_str(), "rb");
        if (file == nullptr) {
            return bytes;
        }
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
            bytes.push_back(static_cast<unsigned char>(c));
        }
        std::fclose(file);
        return bytes.size() < kSideBytes ? std::vector<unsigned char>{}
                                         : std::vector<unsigned char>(bytes.end() - kSideBytes, bytes.end());
    }

    ScanOptions options;
};

constexpr std::uintmax_t kSideFile = kSideBytes + sizeof("P5\n16 4\n255\n") - 1;

TEST_F(KrnScanJobTest, OnlySidesWhoseChunksFitTogetherAreWrittenAndAJobCutShortFails) {
    const struct {
        const char* name;
        std::vector<Piece> pieces;
        // The error's text; empty when the job succeeds.
        std::string error;
        std::vector<std::string> written;
    } cases[] = {
        {"two sides by turns",
         {Front(0, kHalf, kGoesOn), Back(0, kHalf, kGoesOn), Front(kHalf, kHalf, kOtherSideFollows),
          Back(kHalf, kHalf, kSheetEnds), End()},
         "",
         {"sheet-001-back.pgm", "sheet-001-front.pgm"}},
        {"an empty chunk that ends the job after the side it names",
         {Front(0, kSideBytes, kSheetEnds), Front(kSideBytes, 0, kJobEnds)},
         "",
         {"sheet-001-front.pgm"}},
        {"a gap in a side",
         {Front(0, kHalf, kGoesOn), Front(kHalf + kLine, kHalf - kLine, kSheetEnds), End()},
         "a chunk of sheet 1's front says it holds 16 bytes at 48, not 16 at 32",
         {}},
        {"a side's chunks overlapping",
         {Front(0, kHalf, kGoesOn), Front(kHalf - kLine, kHalf + kLine, kSheetEnds), End()},
         "a chunk of sheet 1's front says it holds 48 bytes at 16, not 48 at 32",
         {}},
        {"a side's chunks out of order",
         {Back(0, kSideBytes, kOtherSideFollows), Front(kHalf, kHalf, kGoesOn), Front(0, kHalf, kSheetEnds),
          End()},
         "a chunk of sheet 1's front says it holds 32 bytes at 32, not 32 at 0",
         {"sheet-001-back.pgm"}},
        {"the job ending with one side while the other is still coming",
         {Front(0, kHalf, kGoesOn), Back(0, kHalf, kGoesOn), Front(kHalf, kHalf, kJobEnds)},
         "the job ended before sheet 1's back were complete",
         {"sheet-001-front.pgm"}},
        {"the job ending in a chunk of its own while a side is still coming",
         {Front(0, kSideBytes, kOtherSideFollows), Back(0, kHalf, kGoesOn), End()},
         "the job ended before sheet 1's back were complete",
         {"sheet-001-front.pgm"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::filesystem::directory_iterator(options.output)) {
            std::filesystem::remove(entry.path());
        }
        ScriptedChunks chunks(c.pieces);
        std::string error;
        const std::optional<ScanSummary> summary = Run(chunks, &error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(summary.has_value(), c.error.empty());
        std::map<std::string, std::uintmax_t> expected;
        for (const std::string& name : c.written) {
            expected[name] = kSideFile;
            std::vector<unsigned char> side;
            for (std::size_t at = 0; at < kSideBytes; ++at) {
                side.push_back(SideByte(name.find("back") != std::string::npos, at));
            }
            EXPECT_EQ(Raster(name), side) << name;
        }
        EXPECT_EQ(Files(), expected);
        if (summary) {
            EXPECT_EQ(summary->sides, c.written.size());
        }
    }
}

TEST_F(KrnScanJobTest, ADiskThatFillsAtTheLastWriteIsAFailureAndLeavesNoSide) {
    // A JPEG side small enough to be written only as its file is closed; its file leads to the
    // always-full device.
    const std::filesystem::path part = std::filesystem::path(options.output) / "sheet-001-front.jpg.part";
    std::filesystem::create_symlink("/dev/full", part);
    ScriptedChunks chunks({Front(0, kSideBytes, kSheetEnds), End()}, u"JPG");
    std::string error;
    EXPECT_FALSE(Run(chunks, &error).has_value());
    EXPECT_EQ(error, "cannot write " + part.string() + ": No space left on device");
    EXPECT_TRUE(std::filesystem::is_empty(options.output));
}

} // namespace
} // namespace krnscan::scan_job_test
