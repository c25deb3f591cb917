// One scan job through the driver's Read: chunk after chunk until the job ends, each side put
// together from its chunks by their metadata and written as its file when its last chunk arrives.
// A side ends with boundary 2 (the other side of the sheet follows), 3 (the sheet ends) or 6 (the
// job ends; with code 0 the feeder ran empty after the sheet).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/krnscan/ScanOptions.h"
#include "tools/krnscan/ScannerDriver.h"
#include "tools/krnscan/SideAssembler.h"

namespace krnscan {

struct ScanSummary {
    unsigned sheets = 0;
    unsigned sides = 0;
    std::uint64_t bytes = 0;
    std::vector<std::string> files;
};

// Told of every side written: its last chunk's metadata and the file.
using SideWritten = std::function<void(const ChunkMetadata& meta, const std::string& path)>;

class ScanJob {
public:
    // The largest chunk the driver hands out.
    static constexpr SIZE_T kChunkLimit = 262144;

    ScanJob(ScannerDriver& driver, const ScanOptions& options, SideWritten written)
        : m_driver(driver), m_options(options), m_written(std::move(written)) {}

    // What was scanned, or nothing with a one-line reason (the sides written before stay).
    std::optional<ScanSummary> Run(std::string* error);

private:
    bool FinishSide(std::string* error);

    ScannerDriver& m_driver;
    const ScanOptions& m_options;
    SideWritten m_written;
    SideAssembler m_assembler;
    ScanSummary m_summary;
    unsigned m_lastSheet = 0;
};

} // namespace krnscan
