// ReadSides: chunks read until the job ends or a stop is asked, each boundary checked, a chunk with bytes (or
// the empty one that ends a side in progress) added to its side and every complete side handed on; a run of
// empty chunks is bounded.
#include "tools/krnscan/SideReader.h"

#include <vector>

#include "interfaces/ScanLLD.h"

namespace krnscan {
namespace {

// Chunks without bytes in a row that end nothing; the driver ends a job long before.
constexpr unsigned kMaxEmptyChunks = 1000;

bool IsKnownBoundary(DWORD dwBoundary) {
    return dwBoundary == kBoundaryInsideSide || dwBoundary == kBoundarySideEnd ||
           dwBoundary == kBoundarySheetEnd || dwBoundary == kBoundaryJobEnd;
}

} // namespace

bool ReadSides(const ChunkReader& read, const SideHandler& handle, DriverAnswer* failedRead,
               std::string* error, const StopCheck& stopRequested, SideBufferPool* pool) {
    std::vector<BYTE> buffer(kChunkLimit);
    SideAssembler assembler(pool);
    unsigned emptyChunks = 0;
    for (;;) {
        if (stopRequested && stopRequested()) {
            *failedRead = {};
            return false;
        }
        DriverChunk chunk;
        *failedRead = read(buffer.data(), buffer.size(), &chunk);
        if (!failedRead->Ok()) {
            return false;
        }
        const DWORD dwBoundary = chunk.dwBoundary;
        if (!IsKnownBoundary(dwBoundary)) {
            *error = "the driver gave the unknown boundary " + std::to_string(dwBoundary);
            return false;
        }
        const bool bEnds = dwBoundary != kBoundaryInsideSide;
        // An empty chunk that ends nothing, or ends a side already handed on, carries no side.
        const bool bCarries =
            chunk.stBytes != 0 || (bEnds && chunk.meta && assembler.InProgress(*chunk.meta));
        if (bCarries) {
            if (!chunk.meta) {
                *error = chunk.metaError;
                return false;
            }
            const BYTE* pbyData = chunk.pbyData != nullptr ? chunk.pbyData : buffer.data();
            if (!assembler.Add(*chunk.meta, pbyData, chunk.stBytes, error)) {
                return false;
            }
        }
        if (bCarries && bEnds) {
            std::optional<ScannedSide> side = assembler.Take(*chunk.meta);
            if (side && !handle(std::move(*side), error)) {
                return false;
            }
        }
        if (dwBoundary == kBoundaryJobEnd) {
            if (!assembler.Empty()) {
                *error = "the job ended before " + assembler.Unfinished() + " were complete";
                return false;
            }
            return true;
        }
        emptyChunks = chunk.stBytes == 0 && !bEnds ? emptyChunks + 1 : 0;
        if (emptyChunks > kMaxEmptyChunks) {
            *error = "the driver delivers no image data";
            return false;
        }
    }
}

} // namespace krnscan
