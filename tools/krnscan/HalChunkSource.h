// The chunks of a job as the HAL delivers them: each Produce fills raster blocks with the chunks
// of (at most) one page, one chunk a block, and hands the chunks' metadata back as one Operation
// text with a Result per chunk, in order, and after them the driver's Result when its Read
// failed. The source hands them on one at a time, as the driver's Read would, so the program's
// side assembly serves both ways to the scanner.
#pragma once

#include <deque>

#include "tools/krnscan/HalScanner.h"

namespace krnscan {

class HalChunkSource {
public:
    // The blocks are made here: blockCount blocks of the largest chunk's size.
    static std::unique_ptr<HalChunkSource> Make(HalScanner& scanner, ULONGLONG ullBlockCount,
                                                std::string* error);
    ~HalChunkSource();
    HalChunkSource(const HalChunkSource&) = delete;
    HalChunkSource& operator=(const HalChunkSource&) = delete;

    // The next chunk, left in its raster block (chunk->pbyData, mapped until the next Read); a
    // page is produced when none is left. The end of the job
    // comes as the chunk with boundary 6; a failed Produce comes once the chunks it delivered
    // before the failure are handed on, as the driver's answer or the HAL's, with its cause.
    DriverAnswer Read(BYTE* pbyBuffer, SIZE_T stCapacity, DriverChunk* chunk);

private:
    // A chunk left in its block: the blocks are walked in order as the chunks are handed on.
    struct Chunk {
        ChunkMetadata meta;
        ULONGLONG ullBytes = 0;
        DWORD dwBoundary = 0;
    };

    HalChunkSource(HalScanner& scanner, IRasterBlocks* pBlocks) : m_scanner(scanner), m_pBlocks(pBlocks) {}
    // One Produce: the chunks it delivered, and the failure that ended it.
    DriverAnswer ProducePage();
    void Unmap();

    HalScanner& m_scanner;
    IRasterBlocks* m_pBlocks;
    std::deque<Chunk> m_chunks;
    // The answer that comes once the chunks before it are handed on.
    DriverAnswer m_pending;
    bool m_bEnded = false;
    // The block of the chunk handed on last, mapped for the caller.
    BYTE* m_pbyMapped = nullptr;
};

} // namespace krnscan
