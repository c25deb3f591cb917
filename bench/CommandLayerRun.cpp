// ReadWithCommandLayer: the device opened by its path, the driver's windows set again, and the job read side
// by side (buffer status, page image information, READ(10) in chunks of whole lines), every command timed and
// each side checked against the pattern.
#include "bench/CommandLayerRun.h"

#include <algorithm>
#include <cstring>

#include "bench/DriverReadRun.h"
#include "bench/PatternCheck.h"
#include "bench/ProcessCounters.h"
#include "lld/device/access/USBDevice.h"
#include "lld/device/commands/EngineInterface.h"

namespace bench {
namespace {

// Buffer queries in a row that find nothing, and reads of one side; the device is far quicker.
constexpr unsigned kMaxIdleQueries = 100000;
constexpr unsigned kMaxReadsPerSide = 100000;
// The one sense interpretation that Run takes as the normal end of the job; with another value a
// refused status query is a failure.
constexpr LLDError kNoPaper = 7;

// The most significant byte comes first: 00 00 09 F6 gives 2550. Each byte is widened before its
// shift, so a first byte of 0x80 or more does not land in the sign bit of an int.
DWORD BigEndian32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) << 24 | static_cast<DWORD>(p[1]) << 16 | static_cast<DWORD>(p[2]) << 8 |
           p[3];
}

// One-bit lines round down to whole bytes, so 2550 pixels give 318 and fewer than 8 give 0, which
// ReadSide refuses. A depth other than 1 or 8 counts as three bytes a pixel.
DWORD BytesPerLine(DWORD pixels, BYTE bitsPerPixel) {
    return bitsPerPixel == 1 ? pixels / 8 : bitsPerPixel == 8 ? pixels : pixels * 3;
}

// Keeps references to the engine and the windows and a pointer to the figures, so all three must
// outlive it. SetUp has to succeed before Run is called.
class CommandLayerJob {
public:
    CommandLayerJob(CEngineInterface& engine, const std::vector<sim::ReceivedWindow>& windows,
                    RunFigures* figures)
        : m_engine(engine), m_windows(windows), m_figures(figures) {}

    bool SetUp() {
        SupportInfo support{};
        if (!m_engine.ReadSupportInfo(&support) || !m_engine.SetWindow(nullptr)) {
            return Fail("the device refused the set-up");
        }
        for (const sim::ReceivedWindow& received : m_windows) {
            // Zeroed first, since a received descriptor shorter than the structure fills only its
            // start; a longer one is cut to fit.
            WindowData window{};
            std::memcpy(&window.Descriptor, received.descriptor.data(),
                        std::min(received.descriptor.size(), sizeof(window.Descriptor)));
            // The swap works on the local copy, so m_windows keeps the bytes as they were
            // received.
            CEngineInterface::SwapWindowByteOrder(reinterpret_cast<BYTE*>(&window.Descriptor));
            if (!m_engine.SetWindow(&window)) {
                return Fail("the device refused a window");
            }
        }
        return true;
    }

    // Returns nothing: the outcome is in the figures, where the failure text stays untouched if
    // the job ends for lack of paper.
    void Run() {
        if (!Timed(&m_figures->readSeconds, &m_figures->readCpuSeconds, [&] { return m_engine.Scan(); })) {
            Fail("SCAN failed");
            return;
        }
        unsigned idle = 0;
        while (idle < kMaxIdleQueries) {
            DWORD dwFilled = 0;
            BYTE byWindow = 0;
            if (!Timed(&m_figures->readSeconds, &m_figures->readCpuSeconds,
                       [&] { return m_engine.GetDataBufferStatus(&dwFilled, &byWindow); })) {
                if (m_engine.InterpretSenseData(m_engine.GetLastSense()) != kNoPaper) {
                    Fail("the buffer status failed");
                }
                return;
            }
            if (dwFilled == 0) {
                ++idle;
                continue;
            }
            // Only empty answers in a row count towards the limit, so a long job cannot use it up.
            idle = 0;
            if (!ReadSide(byWindow)) {
                return;
            }
        }
        Fail("the device buffers no data");
    }

private:
    const sim::ReceivedWindow* WindowOf(BYTE byId) const {
        for (const sim::ReceivedWindow& window : m_windows) {
            if (window.id == byId) {
                return &window;
            }
        }
        return nullptr;
    }

    bool ReadSide(BYTE byWindow) {
        const sim::ReceivedWindow* window = WindowOf(byWindow);
        if (window == nullptr) {
            return Fail("the device buffers data of a window not set");
        }
        const bool bBack = (byWindow & WINDOW_ID_BACK_FLAG) != 0;
        // Duplex sheets: a sheet's sides come front, then back.
        const BYTE byPage = static_cast<BYTE>(m_figures->sides / m_windows.size());
        // Byte 5 names the window, and bytes 6 to 8 hold the transfer length, 0x000010, which must
        // equal the 16 bytes of info.
        const BYTE cdb[10] = {0x28, 0, 0x80, 0, 0, byWindow, 0, 0, 0x10, 0};
        BYTE info[16] = {};
        if (!Timed(&m_figures->readSeconds, &m_figures->readCpuSeconds, [&] {
                return m_engine.DoSCSICommand(cdb, sizeof(cdb), info, sizeof(info), SCSI_DIRECTION_READ,
                                              true);
            })) {
            return Fail("the page image information failed");
        }
        const DWORD dwPixels = BigEndian32(info);
        const DWORD dwBytesPerLine = BytesPerLine(dwPixels, window->bitsPerPixel);
        // Zero would divide by zero below, and a line longer than the limit would round dwLimit
        // down to 0.
        if (dwBytesPerLine == 0 || dwBytesPerLine > krnscan::kChunkLimit) {
            return Fail("the device reports " + std::to_string(dwPixels) + " pixels a line");
        }
        // Rounds the limit down to whole lines: a limit of 1000 with 318-byte lines would give 3 *
        // 318 = 954.
        const DWORD dwLimit = static_cast<DWORD>(krnscan::kChunkLimit / dwBytesPerLine * dwBytesPerLine);
        m_buffer.resize(dwLimit);
        std::vector<BYTE> side;
        bool bEnded = false;
        for (unsigned reads = 0; !bEnded && reads < kMaxReadsPerSide; ++reads) {
            DWORD dwRead = 0;
            bool bShort = false;
            // A reported count above dwLimit fails too, because the insert below would run past
            // the end of m_buffer.
            if (!Timed(&m_figures->readSeconds, &m_figures->readCpuSeconds,
                       [&] {
                           return m_engine.ReadImageData(dwLimit, m_buffer.data(), bBack, &bEnded, &dwRead,
                                                         &bShort, byPage, false);
                       }) ||
                dwRead > dwLimit) {
                return Fail("an image read failed");
            }
            ++m_figures->chunks;
            m_figures->bytes += dwRead;
            side.insert(side.end(), m_buffer.begin(), m_buffer.begin() + dwRead);
        }
        if (!bEnded) {
            return Fail("a side does not end");
        }
        // Raised only once the side is complete, as byPage is derived from it: with two windows,
        // counts 0 and 1 give page 0, and 2 and 3 give page 1.
        ++m_figures->sides;
        // Pattern sheets are numbered from 1, pages from 0. Width and line count then come from
        // what the device delivered, and the comparison runs outside the timed calls.
        sim::PatternSpec spec = WindowPattern(*window, byPage + 1u, bBack);
        spec.pixelsPerLine = dwPixels;
        spec.lines = static_cast<DWORD>(side.size() / dwBytesPerLine);
        return MatchesPattern(spec, side, &m_figures->failure);
    }

    // Always returns false, so a caller can record the reason and leave in one statement.
    bool Fail(const std::string& reason) {
        m_figures->failure = reason;
        return false;
    }

    CEngineInterface& m_engine;
    const std::vector<sim::ReceivedWindow>& m_windows;
    RunFigures* m_figures;
    std::vector<BYTE> m_buffer;
};

} // namespace

void ReadWithCommandLayer(const std::u16string& path, const std::vector<sim::ReceivedWindow>& windows,
                          RunFigures* figures) {
    const Clock::time_point start = Clock::now();
    CUSBDevice device;
    device.SetUniqueName(path);
    CEngineInterface engine;
    if (!device.Open(false) || !engine.SetDevice(&device)) {
        figures->failure = "the device cannot be opened";
        return;
    }
    CommandLayerJob job(engine, windows, figures);
    const bool bReady = job.SetUp();
    // Covers opening the device as well as SetUp, and is recorded even when SetUp fails.
    figures->setUpSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (bReady) {
        CounterSpan counters({});
        counters.Start();
        job.Run();
        counters.Stop(&figures->otherCpuSeconds, &figures->switches, &figures->mostWakeups);
    }
    device.Close();
}

} // namespace bench
