/*
 * Measures a scan job read through a HAL object obtained from a ServedHal. ReadThroughService runs
 * one ServiceJob on that object: SetUp opens, configures and locks the scanner and makes the
 * shared buffers, Read repeats the HAL's Read until the end-of-job boundary arrives, and TearDown
 * unlocks and closes. Times and counts go into the caller's RunFigures, whose failure text keeps
 * the first thing that went wrong. Read needs the buffers from SetUp, so it is skipped when SetUp
 * fails; TearDown runs either way.
 */
#include "bench/ServiceReadRun.h"

#include "hal/service/tests/ClientRasterBlocks.h"
#include "platform/win32.h"
#include "tools/krnscan/ScanSettings.h"

namespace bench {
namespace {

// The driver's largest chunk, one a block; a sheet of colour at 200 dpi takes about 90.
constexpr ULONGLONG kBlockSize = 262144;
// 128 blocks of 262144 bytes are 32 MiB, so a colour sheet of about 90 blocks fits in one call.
constexpr ULONGLONG kBlockCount = 128;
constexpr ULONGLONG kMetaSize = 0x100000;
constexpr LONG kEndOfJob = 6;
// Reads of a job at most: a sheet a call, a few more where a sheet needs more blocks.
constexpr unsigned kReadsPerSheet = 8;

class ServiceJob {
public:
    ServiceJob(IKRNHAL* pHAL, RunFigures* figures) : m_hal(pHAL), m_figures(figures) {}

    // The supported settings are asked of the opened HAL, the options are applied to that text,
    // and the result is set before the lock. A failing step returns at once, so setUpSeconds is
    // written after full success only.
    bool SetUp(const krnscan::ScanOptions& options) {
        const Clock::time_point start = Clock::now();
        std::u16string supported;
        if (HalControl(m_hal, KRNHAL_CC_OPEN) != S_OK ||
            HalControl(m_hal, KRNHAL_CC_GET_SUPPORTED, u"", &supported) != S_OK) {
            return Fail("the service cannot open the scanner");
        }
        std::string error;
        const std::optional<std::u16string> settings =
            krnscan::ApplyScanOptions(supported, options, false, &error);
        if (!settings || HalControl(m_hal, KRNHAL_CC_SET_CURRENT, *settings) != S_OK) {
            return Fail(settings ? "the service refused the settings" : error);
        }
        LONG lStatus = 0;
        if (m_hal->LockScanner(static_cast<LONG>(GetCurrentProcessId()), &lStatus, kLockTimeout) != S_OK) {
            return Fail("the service cannot lock the scanner");
        }
        if (!m_buffers.Make(kBlockSize, kBlockCount, kMetaSize, &error)) {
            return Fail(error);
        }
        // Fresh shared memory is made page by page on first touch, which a client pays once for
        // blocks it keeps; the limit's view is touched the same way.
        m_buffers.Touch();
        // The clock stops after Touch, so the first-touch cost counts as set-up and not as read
        // time.
        m_figures->setUpSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        return true;
    }

    void Read(unsigned sheets) {
        BSTR raster = SysAllocString(m_buffers.RasterName().c_str());
        BSTR meta = SysAllocString(m_buffers.MetaName().c_str());
        LONG lBoundary = 0;
        // The bound keeps a job without an end boundary from looping for ever: 3 sheets allow 24
        // calls. Failures leave by break, not return, so that both BSTRs are freed below.
        for (unsigned call = 0; lBoundary != kEndOfJob && call < sheets * kReadsPerSheet; ++call) {
            m_buffers.Reset();
            const HRESULT hr = Timed(&m_figures->readSeconds, &m_figures->readCpuSeconds,
                                     [&] { return m_hal->Read(raster, meta, 3); });
            if (hr != S_OK) {
                Fail("Read answered " + std::to_string(static_cast<unsigned>(hr)));
                break;
            }
            const std::vector<testing_raster::DeliveredBlock> blocks = m_buffers.Filled();
            std::string error;
            if (blocks.empty() || !m_sides.Add(blocks, &error)) {
                Fail(blocks.empty() ? "a Read filled no block" : error);
                break;
            }
            for (const testing_raster::DeliveredBlock& block : blocks) {
                m_figures->bytes += block.bytes.size();
            }
            m_figures->chunks += static_cast<unsigned>(blocks.size());
            // The last block decides whether the job is over; back() is valid because an empty
            // list has left the loop above.
            lBoundary = blocks.back().boundary;
        }
        SysFreeString(raster);
        SysFreeString(meta);
        m_figures->sides = m_sides.FinishedSides();
        // Reached without a failure text when the calls ran out; an earlier reason is kept.
        if (m_figures->failure.empty() && lBoundary != kEndOfJob) {
            Fail("the job did not end");
        }
    }

    void TearDown() {
        LONG lStatus = 0;
        m_hal->UnlockScanner(&lStatus);
        HalControl(m_hal, KRNHAL_CC_CLOSE);
    }

private:
    bool Fail(const std::string& why) {
        if (m_figures->failure.empty()) {
            m_figures->failure = why;
        }
        return false;
    }

    IKRNHAL* m_hal;
    RunFigures* m_figures;
    testing_raster::ClientRasterBuffers m_buffers;
    testing_raster::SideAssembly m_sides;
};

} // namespace

void ReadThroughService(ServedHal& hal, const krnscan::ScanOptions& options, RunFigures* figures) {
    std::string error;
    IKRNHAL* pHAL = hal.NewObject(&error);
    if (pHAL == nullptr) {
        figures->failure = error;
        return;
    }
    {
        // The inner scope destroys the job and its buffers before the HAL object it points to is
        // released.
        ServiceJob job(pHAL, figures);
        if (job.SetUp(options)) {
            job.Read(options.sheets);
        }
        job.TearDown();
    }
    pHAL->Release();
}

} // namespace bench
