// ReadJob: the Read calls timed and counted, each side checked against the pattern its metadata describes,
// and a failed Read's code and description kept as the failure.
#include "bench/DriverReadRun.h"

#include "bench/PatternCheck.h"
#include "bench/ProcessCounters.h"
#include "platform/text/unicode.h"

namespace bench {
namespace {

// The window's composition follows the stream: colour 5, gray 2, black and white 0 (thresholds).
sim::PatternSpec SpecOf(const krnscan::ChunkMetadata& meta) {
    const BYTE composition = meta.bitsPerPixel == 24 ? 5 : meta.bitsPerPixel == 8 ? 2 : 0;
    sim::PatternSpec spec;
    spec.sheet = meta.page;
    spec.back = meta.back;
    spec.pixelsPerLine = meta.width;
    spec.lines = meta.length;
    spec.bitsPerPixel = static_cast<BYTE>(meta.bitsPerPixel);
    spec.composition = composition;
    spec.xRes = static_cast<WORD>(meta.xResolution);
    spec.yRes = static_cast<WORD>(meta.yResolution);
    return spec;
}

} // namespace

void ReadJob(const krnscan::ChunkReader& read, RunFigures* figures, const std::vector<pid_t>& others) {
    const krnscan::ChunkReader timed = [&](BYTE* pbyBuffer, SIZE_T stCapacity, krnscan::DriverChunk* chunk) {
        const krnscan::DriverAnswer answer = Timed(&figures->readSeconds, &figures->readCpuSeconds,
                                                   [&] { return read(pbyBuffer, stCapacity, chunk); });
        ++figures->chunks;
        figures->bytes += chunk->stBytes;
        return answer;
    };
    const krnscan::SideHandler check = [&](krnscan::ScannedSide&& side, std::string* error) {
        ++figures->sides;
        return MatchesPattern(SpecOf(side.meta), side.bytes, error);
    };
    krnscan::DriverAnswer failedRead;
    CounterSpan counters(others);
    counters.Start();
    const bool bRead = krnscan::ReadSides(timed, check, &failedRead, &figures->failure);
    counters.Stop(&figures->otherCpuSeconds, &figures->switches, &figures->mostWakeups);
    if (!bRead && !failedRead.Ok()) {
        figures->failure = "Read failed with " + std::to_string(failedRead.lCode) + ": " +
                           platform::Utf16ToUtf8(failedRead.strDescription);
    }
}

} // namespace bench
