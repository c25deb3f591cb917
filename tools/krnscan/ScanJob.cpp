#include "tools/krnscan/ScanJob.h"

#include "platform/text/unicode.h"
#include "tools/krnscan/SideFile.h"

namespace krnscan {
namespace {

constexpr LONG kNoPaper = 7;

} // namespace

std::optional<ScanSummary> ScanJob::Run(std::string* error) {
    DriverAnswer failedRead;
    const bool bEnded = ReadSides(
        m_read, [this](ScannedSide&& side, std::string* reason) { return WriteSide(side, reason); }, &failedRead,
        error);
    if (bEnded) {
        return m_summary;
    }
    if (failedRead.lCode == kNoPaper && m_summary.sides == 0) {
        *error = "the feeder is empty: load the sheets and scan again";
    } else if (!failedRead.Ok()) {
        *error = "the scan stopped after sheet " + std::to_string(m_lastSheet) + ": " +
                 platform::Utf16ToUtf8(failedRead.strDescription) + " (error " + std::to_string(failedRead.lCode) +
                 ")";
    }
    return std::nullopt;
}

bool ScanJob::WriteSide(const ScannedSide& side, std::string* error) {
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
