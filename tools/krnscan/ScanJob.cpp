// ScanJob's run: the sides read and handed to the writers' threads, their buffers given back to the pool, and
// the end told (the control sheet, a stop, or the device's condition); each written side counted into the
// summary.
#include "tools/krnscan/ScanJob.h"

#include <cstring>

#include "platform/text/unicode.h"
#include "tools/krnscan/ScanConditionMessage.h"
#include "tools/krnscan/SideBufferPool.h"
#include "tools/krnscan/SideFile.h"
#include "tools/krnscan/SideWriters.h"

namespace krnscan {
std::optional<ScanSummary> ScanJob::Run(std::string* error) {
    error->clear();
    DriverAnswer failedRead;
    // The summary is the writers' until they have finished.
    // A written side's buffer serves a later side; declared first, so that it outlives the writers.
    SideBufferPool buffers;
    SideWriters writer(
        [this](const ScannedSide& side, std::string* reason) {
            return WriteSideFile(side, m_options.format, m_options.output, reason);
        },
        [this, &buffers](ScannedSide&& side, const std::string& path) {
            Count(side, path);
            buffers.Give(std::move(side.bytes));
        });
    const bool bEnded = ReadSides(
        m_read,
        [&writer](ScannedSide&& side, std::string* reason) { return writer.Push(std::move(side), reason); },
        &failedRead, error, m_stopRequested, &buffers);
    // The sides read whole are written also when the job ends otherwise; a failed write is the
    // first thing to tell.
    if (std::string writeError; !writer.Finish(&writeError)) {
        *error = writeError;
        return std::nullopt;
    }
    if (bEnded) {
        // A control sheet's sides carry its name; the job ended with the last of them.
        // (the side without a control word of its own is named after the sheet's, with its side)
        std::string name = platform::Utf16ToUtf8(m_lastSide.controlSheet);
        for (const char* suffix : {"_Front", "_Back"}) {
            const std::size_t length = std::strlen(suffix);
            if (name.size() > length && name.compare(name.size() - length, length, suffix) == 0) {
                name.erase(name.size() - length);
            }
        }
        m_summary.controlSheet = name;
        return m_summary;
    }
    // A Read that a stop signal cut short, or a device that the same Ctrl-C took away, is the stop.
    if (m_stopRequested && m_stopRequested() && error->empty()) {
        m_summary.stopped = true;
        return m_summary;
    }
    if (!failedRead.Ok()) {
        *error = ScanConditionMessage(failedRead.lCode, platform::Utf16ToUtf8(failedRead.strDescription),
                                      static_cast<unsigned>(m_lastSheet), m_summary.sides);
    }
    return std::nullopt;
}

void ScanJob::Count(const ScannedSide& side, const std::string& path) {
    if (side.meta.page != m_lastSheet) {
        ++m_summary.sheets;
        m_lastSheet = side.meta.page;
    }
    if (side.meta.errorCode != 0 && side.meta.page != m_lastFlaggedSheet) {
        ++m_summary.flaggedSheets;
        m_lastFlaggedSheet = side.meta.page;
    }
    m_lastSide = side.meta;
    ++m_summary.sides;
    m_summary.bytes += side.bytes.size();
    m_summary.files.push_back(path);
    if (m_written) {
        m_written(side.meta, path);
    }
}

} // namespace krnscan
