// CopyIntoMappedView: the job's sides drawn first, then copied chunk by chunk into a mapped view of a
// page-file section, only the copies timed and the last one checked to have arrived.
#include "bench/MappedCopyRun.h"

#include <algorithm>
#include <cstring>

#include "bench/PatternCheck.h"
#include "platform/win32.h"

namespace bench {
namespace {

// The driver's largest chunk, into a view of as many blocks as the service's way uses.
constexpr std::size_t kChunk = 262144;
constexpr std::size_t kViewBytes = 128 * kChunk;

} // namespace

void CopyIntoMappedView(unsigned sheets, const std::vector<sim::ReceivedWindow>& windows,
                        RunFigures* figures) {
    HANDLE hSection = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                         static_cast<DWORD>(kViewBytes), nullptr);
    BYTE* pView =
        hSection == nullptr
            ? nullptr
            : static_cast<BYTE*>(MapViewOfFile(hSection, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, kViewBytes));
    if (pView == nullptr) {
        figures->failure = "no mapped view";
        if (hSection != nullptr) {
            CloseHandle(hSection);
        }
        return;
    }
    const Clock::time_point start = Clock::now();
    std::vector<sim::Bytes> sides;
    for (unsigned sheet = 1; sheet <= sheets; ++sheet) {
        for (const sim::ReceivedWindow& window : windows) {
            sides.push_back(sim::PatternImage(WindowPattern(window, sheet, window.id != windows.front().id)));
        }
    }
    // The view's pages are there before the copy, as a client's blocks are after their first use.
    std::memset(pView, 0, kViewBytes);
    figures->setUpSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::size_t at = 0;
    for (const sim::Bytes& side : sides) {
        for (std::size_t offset = 0; offset < side.size(); offset += kChunk) {
            const std::size_t bytes = std::min(kChunk, side.size() - offset);
            if (at + bytes > kViewBytes) {
                at = 0;
            }
            Timed(&figures->readSeconds, &figures->readCpuSeconds, [&] {
                std::memcpy(pView + at, side.data() + offset, bytes);
                return 0;
            });
            at += bytes;
            figures->bytes += bytes;
            ++figures->chunks;
        }
        ++figures->sides;
    }
    // The copy must have happened: the last chunk is in the view.
    if (figures->bytes == 0 || pView[at - 1] != sides.back().back()) {
        figures->failure = "the copy did not arrive";
    }
    UnmapViewOfFile(pView);
    CloseHandle(hSection);
}

} // namespace bench
