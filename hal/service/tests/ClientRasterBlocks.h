// A client's side of IKRNHAL Read: raster blocks in a shared buffer and a metadata buffer made
// with the raster memory manager, what a Read left in them read back, and the delivered sides
// put together and checked against the simulator's pattern rule, byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/MetaDataHeader.h"
#include "interfaces/RasterMemoryManager.h"
#include "interfaces/RasterMemoryManagerPtrs.h"
#include "testing/support/ScanSettingsChoice.h"

namespace testing_raster {

// The job the HAL's tests read: duplex, grey at 100 dpi, a letter page (a side is a few chunks).
testing_support::ScanSettingsChoice DuplexGreyLetter();

// One block a Read filled: its bytes and its descriptor.
struct DeliveredBlock {
    std::vector<std::uint8_t> bytes;
    LONG side = -1;
    LONG page = -1;
    LONG lineOffset = -1;
    LONG lines = -1;
    LONG bytesPerLine = -1;
    LONG bitsPerPixel = -1;
    LONG width = 0;
    LONG length = 0;
    LONG left = 0;
    LONG top = 0;
    LONG xResolution = 0;
    LONG yResolution = 0;
    LONG boundary = 0;
    LONG errorCode = 0;
    // Every property of the descriptor, the named ones above among them, in the order the
    // interface declares them: what a client can read of the block.
    std::vector<LONG> properties;
};

class ClientRasterBuffers {
public:
    ClientRasterBuffers() = default;
    ClientRasterBuffers(const ClientRasterBuffers&) = delete;
    ClientRasterBuffers& operator=(const ClientRasterBuffers&) = delete;

    // Blocks of blockSize bytes and a metadata buffer of metaSize bytes; false with the reason.
    bool Make(ULONGLONG blockSize, ULONGLONG blockCount, ULONGLONG metaSize, std::string* error);
    const std::u16string& RasterName() const { return m_rasterName; }
    const std::u16string& MetaName() const { return m_metaName; }

    // Marks every block unfilled (no bytes, boundary 0), as a client does before each Read.
    void Reset();
    // Writes every byte of every block once, so that their pages exist before the first Read, as
    // a client's blocks do after their first use.
    void Touch();
    // The blocks the last Read filled, in order: those whose boundary is no longer 0.
    std::vector<DeliveredBlock> Filled();
    // The session boundary and error code of the blocks' current descriptor, as a failed Read
    // left them.
    LONG BlocksBoundary();
    LONG FirstBlockErrorCode();
    // What the metadata buffer holds; false when it holds no sound header.
    bool MetaData(krn_interfaces::MetaDataContents* contents);
    IVBuffer* Meta() const { return m_meta; }
    // The blocks themselves, without a reference: the payload a pipeline module produces into.
    IRasterBlocks* Blocks() const { return m_blocks; }

private:
    IRasterBlocksPtr m_blocks;
    IRasterBlockPtr m_descriptor;
    IVBufferPtr m_meta;
    std::u16string m_rasterName;
    std::u16string m_metaName;
};

// Sides put together from the blocks of successive Reads.
class SideAssembly {
public:
    // Adds the blocks in order; false with the reason when a block does not continue its side
    // (page, side, line offset) or a finished side differs from the pattern.
    bool Add(const std::vector<DeliveredBlock>& blocks, std::string* error);
    unsigned FinishedSides() const { return m_finished; }
    // Front and back of each sheet, in the order they finished: "1F", "1B", ...
    const std::vector<std::string>& Order() const { return m_order; }

private:
    bool Finish(std::string* error);

    std::vector<std::uint8_t> m_bytes;
    DeliveredBlock m_last;
    bool m_open = false;
    LONG m_lines = 0;
    unsigned m_finished = 0;
    std::vector<std::string> m_order;
};

// Occurrences of "<Result" in a text: the Result documents an Operation text holds.
unsigned CountResults(const std::u16string& text);

} // namespace testing_raster
