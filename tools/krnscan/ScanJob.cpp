#include "tools/krnscan/ScanJob.h"

#include "platform/text/unicode.h"
#include "tools/krnscan/SideFile.h"

namespace krnscan {
namespace {

// Chunks without bytes in a row that end nothing; the driver ends a job long before.
constexpr unsigned kMaxEmptyChunks = 1000;

constexpr LONG kNoPaper = 7;

std::string DriverError(const char* what, const DriverAnswer& answer) {
    return std::string(what) + ": " + platform::Utf16ToUtf8(answer.strDescription) + " (error " +
           std::to_string(answer.lCode) + ")";
}

} // namespace

std::optional<ScanSummary> ScanJob::Run(std::string* error) {
    std::vector<BYTE> buffer(kChunkLimit);
    unsigned emptyChunks = 0;
    for (;;) {
        DriverChunk chunk;
        const DriverAnswer answer = m_driver.Read(buffer.data(), buffer.size(), &chunk);
        if (!answer.Ok()) {
            if (answer.lCode == kNoPaper && m_summary.sides == 0 && m_assembler.Empty()) {
                *error = "the feeder is empty: load the sheets and scan again";
            } else {
                *error = DriverError(("the scan stopped after sheet " + std::to_string(m_lastSheet)).c_str(), answer);
            }
            return std::nullopt;
        }
        const DWORD dwBoundary = chunk.dwBoundary;
        if (dwBoundary != 1 && dwBoundary != 2 && dwBoundary != 3 && dwBoundary != 6) {
            *error = "the driver gave the unknown boundary " + std::to_string(dwBoundary);
            return std::nullopt;
        }
        const bool bEnds = dwBoundary != 1;
        // An empty chunk that ends nothing, or ends a side already written, carries no side.
        if (chunk.stBytes != 0 || (bEnds && !m_assembler.Empty())) {
            const std::optional<ChunkMetadata> meta = ParseChunkMetadata(chunk.strMeta, error);
            if (!meta || !m_assembler.Add(*meta, buffer.data(), chunk.stBytes, error)) {
                return std::nullopt;
            }
        }
        if (bEnds && !m_assembler.Empty() && !FinishSide(error)) {
            return std::nullopt;
        }
        if (dwBoundary == 6) {
            return m_summary;
        }
        emptyChunks = chunk.stBytes == 0 && !bEnds ? emptyChunks + 1 : 0;
        if (emptyChunks > kMaxEmptyChunks) {
            *error = "the driver delivers no image data";
            return std::nullopt;
        }
    }
}

bool ScanJob::FinishSide(std::string* error) {
    const ScannedSide side = m_assembler.Take();
    const std::string path = WriteSideFile(side, m_options.format, m_options.output, error);
    if (path.empty()) {
        return false;
    }
    if (side.meta.page != m_lastSheet) {
        ++m_summary.sheets;
        m_lastSheet = side.meta.page;
    }
    ++m_summary.sides;
    m_summary.bytes += side.bytes.size();
    m_summary.files.push_back(path);
    if (m_written) {
        m_written(side.meta, path);
    }
    return true;
}

} // namespace krnscan
