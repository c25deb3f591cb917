// One scan job, chunk after chunk from the way to the scanner (the driver's Read, or the HAL's
// pages), each side written as its file when its last chunk arrives, on threads of their own while
// the next chunks are read.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/krnscan/ScanOptions.h"
#include "tools/krnscan/ScannerDriver.h"
#include "tools/krnscan/SideReader.h"

namespace krnscan {

struct ScanSummary {
    unsigned sheets = 0;
    unsigned sides = 0;
    std::uint64_t bytes = 0;
    std::vector<std::string> files;
    // Sheets the driver flagged with a condition it does not stop for (a waited double feed, a
    // folded corner): written all the same, for the person at the scanner to look at.
    unsigned flaggedSheets = 0;
    // The control sheet that ended the job (its name in the driver's metadata); empty when the
    // job ran to the end of the hopper.
    std::string controlSheet;
    // The job was ended early on request: the sides above are those written before.
    bool stopped = false;
};

// Told of every side written (on a writer's thread, in order): its last chunk's metadata and
// the file.
using SideWritten = std::function<void(const ChunkMetadata& meta, const std::string& path)>;

class ScanJob {
public:
    ScanJob(ChunkReader read, const ScanOptions& options, SideWritten written,
            StopCheck stopRequested = nullptr)
        : m_read(std::move(read)), m_options(options), m_written(std::move(written)),
          m_stopRequested(std::move(stopRequested)) {}

    // What was scanned (also when a stop was requested: a failed Read then counts as the stop),
    // or nothing with a one-line reason (the sides written before stay).
    std::optional<ScanSummary> Run(std::string* error);

private:
    // A side written, counted into the summary and told, in the job's order.
    void Count(const ScannedSide& side, const std::string& path);

    ChunkReader m_read;
    const ScanOptions& m_options;
    SideWritten m_written;
    StopCheck m_stopRequested;
    ScanSummary m_summary;
    unsigned m_lastSheet = 0;
    unsigned m_lastFlaggedSheet = 0;
    // The metadata of the last side written.
    ChunkMetadata m_lastSide;
};

} // namespace krnscan
