// The driver's read and image path with a device that answers the scan with what the input makes
// of its answers: a scan job through the driver's exports (open, lock, settings, Read until the
// job ends or fails, unlock, close) against a simulated scanner whose bulk-in transfers pass
// through a hostile link. Once the scan command has gone, each transfer that answers an image
// read, a page or document status read, a buffer status, a sense or a vendor read is passed, or
// replaced, patched, cut, lengthened or dropped as the input says, so the image data, the data
// headers, the status blocks and every size in them come from the input. A dropped transfer is a
// device gone silent: the driver's time-outs end the wait, in milliseconds as the platform clock
// runs fast.
//
// The input is: a byte for the job (3 in its low two bits: two sheets, else one), then for each
// answer a step byte and what the step needs. Once the input is used up every answer passes as
// the device sent it, so the empty input is the simulator's own job.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/HostileLink.h"
#include "interfaces/ScanLLD.h"
#include "platform/kernel32/clock.h"
#include "platform/usb/backend.h"
#include "sim/device/CommandCodes.h"
#include "sim/device/SimulatedScanner.h"
#include "sim/program/ScannerPowerEvent.h"
#include "testing/stack/ScanLLDModule.h"
#include "tools/krnscan/ScanOptions.h"
#include "tools/krnscan/ScanSettings.h"
#include "tools/krnscan/ScannerDriver.h"

namespace {

const fuzz::KeepsStateAcrossInputs kKeepsState;

constexpr char16_t kDevicePath[] =
    u"\\\\?\\usb#vid_f2c4&pid_01b3#7&read&0&1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
constexpr std::size_t kMaxReads = 4096;
constexpr SIZE_T kReadBufferBytes = 256 * 1024;
// A page half an inch long (1/1200 inch), so that a side is read in a few chunks.
constexpr DWORD kPageLength = 600;
// The job's resolution: the first of these the scanner offers (0: its current one).
constexpr unsigned kResolutions[] = {100, 150, 200, 0};
constexpr DWORD kLockTimeoutMs = 1000;
// Jobs in a row that failed before the scanner is opened again whatever the driver says. Most
// inputs make a job fail, and a job after a failed one starts as well as the first (a failed Read
// ends the driver's job); an open with the job's settings costs as much as a few hundred jobs.
constexpr std::size_t kFailedJobsBeforeReopen = 64;
// A failed job leaves the driver's settings as they were unless the answers made it lose them:
// the current settings are read back (a whole document, which costs more than most jobs) after the
// first failed job of each run of this many.
constexpr std::size_t kFailedJobsBetweenChecks = 8;

bool AnswersReadPath(BYTE opcode) {
    switch (opcode) {
    case sim::opcode::kTestUnitReady:
    case sim::opcode::kRequestSense:
    case sim::opcode::kRead10:
    case sim::opcode::kBufferStatus:
    case sim::opcode::kVendorRead:
        return true;
    default:
        return false;
    }
}

// The driver (loaded once for the process: libFuzzer keeps the counters of a module it saw), the
// scanner and its link, and the driver's open, locked scanner with the job's settings, kept
// across inputs: setting the job up costs far more than a job of a sheet.
class Stack {
public:
    static Stack* Instance() {
        static Stack* const stack = [] {
            auto* made = new Stack;
            return made->m_driver ? made : nullptr;
        }();
        return stack;
    }

    sim::SimulatedScanner& Device() { return *m_device; }
    fuzz::HostileLink& Link() { return *m_link; }

    // The scanner open, locked and set for the job; false when it cannot be. A failed Read ends
    // the driver's job, so a job that failed leaves the scanner to the next one unless the driver
    // lost it: the scanner is opened again only when the driver no longer answers for it with the
    // job's settings, after a job that never ended, or when jobs have failed for a while; its
    // settings are set only when the current ones the open gave are not the job's.
    bool Ready() {
        if (m_bReady) {
            return true;
        }
        if (m_failedJobs != 0 && m_failedJobs < kFailedJobsBeforeReopen &&
            (m_failedJobs % kFailedJobsBetweenChecks != 1 || StillSet())) {
            m_bReady = true;
            return true;
        }
        m_failedJobs = 0;
        m_driver->Close();
        m_bReady = m_driver->Open(kDevicePath).Ok() && m_driver->Lock(kLockTimeoutMs).Ok() &&
                   (StillSet() || SetJobSettings());
        return m_bReady;
    }

    // Reads the job to its end or its failure.
    void RunJob() {
        std::vector<BYTE>& buffer = m_buffer;
        for (std::size_t i = 0; i < kMaxReads; ++i) {
            krnscan::DriverChunk chunk;
            const krnscan::DriverAnswer answer = m_driver->Read(buffer.data(), buffer.size(), &chunk);
            if (chunk.stBytes > buffer.size() && chunk.pbyData == nullptr) {
                __builtin_trap(); // more than the buffer holds
            }
            if (!answer.Ok()) {
                m_bReady = false;
                ++m_failedJobs;
                return;
            }
            if (chunk.dwBoundary == kBoundaryJobEnd) {
                m_failedJobs = 0;
                return;
            }
        }
        m_bReady = false; // a job that never ends: opened again
        m_failedJobs = 0;
    }

private:
    // Whether the driver still answers for the scanner with the current settings the job's gave.
    bool StillSet() {
        std::u16string current;
        return !m_current.empty() && m_driver->CurrentSettings(&current).Ok() && current == m_current;
    }

    bool SetJobSettings() {
        if (!m_driver->SetCurrentSettings(m_settings).Ok()) {
            return false;
        }
        m_current.clear();
        m_driver->CurrentSettings(&m_current);
        return true;
    }

    Stack() {
        // The driver's device and semaphore time-outs pass in milliseconds: a job that waits for a
        // device gone silent would otherwise leave the process idle most of the time.
        platform::SetClockSpeed(4000);
        static scannersim::ScannerPowerEvent power(kDevicePath);
        std::string error;
        auto driver = test_scanlld::Install(KRN_SCANLLD_MODULE) && power.Set()
                          ? krnscan::ScannerDriver::Load("", &error)
                          : nullptr;
        m_device->GetTranscript().SetRecording(false);
        if (!driver || !platform::AttachUsbBackend(kDevicePath, m_link)) {
            return;
        }
        std::u16string supported;
        std::optional<std::u16string> settings;
        if (driver->Open(kDevicePath).Ok() && driver->SupportedSettings(&supported).Ok()) {
            // Black and white at a low resolution, both sides: few bytes a side, so that a job
            // takes little more than its commands.
            krnscan::ScanOptions options;
            options.mode = krnscan::ColourMode::Mono;
            for (const unsigned resolution : kResolutions) {
                options.resolution = resolution;
                settings = krnscan::ApplyScanOptions(supported, options, false, &error);
                if (settings) {
                    break;
                }
            }
        }
        if (settings) {
            m_settings = std::move(*settings);
            m_driver = std::move(driver);
        }
    }

    std::shared_ptr<sim::SimulatedScanner> m_device = std::make_shared<sim::SimulatedScanner>(0x01B3);
    std::shared_ptr<fuzz::HostileLink> m_link = std::make_shared<fuzz::HostileLink>(
        m_device, [](BYTE opcode, bool scanning) { return scanning && AnswersReadPath(opcode); });
    std::unique_ptr<krnscan::ScannerDriver> m_driver;
    std::u16string m_settings;
    // What Read fills, made once: a new one for each job would cost more than a short job.
    std::vector<BYTE> m_buffer = std::vector<BYTE>(kReadBufferBytes);
    // The current settings the job's settings gave, as the driver tells them.
    std::u16string m_current;
    bool m_bReady = false;
    std::size_t m_failedJobs = 0;
};

} // namespace

// Each job sets the scanner up and prepares its scan on the settings document, making and freeing many
// blocks. Given up for speed: the fill of new blocks (which makes a read of memory never written show as odd
// values), the quarantine beyond 16 MB (a use of a block freed longer ago goes unseen) and allocation stacks
// beyond eight frames in a report. The shadow of a large freed block is cleared in place rather than handed
// back to the system, which checks the same and spares its next use the faults.
extern "C" const char* __asan_default_options() {
    return "max_malloc_fill_size=0:quarantine_size_mb=16:malloc_context_size=8:"
           "clear_shadow_mmap_threshold=1073741824";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Stack* const stack = Stack::Instance();
    if (stack == nullptr) {
        __builtin_trap(); // the stack could not be set up: nothing would be tested
    }
    fuzz::FuzzInput input(data, size);
    stack->Device().GetHopper().Clear();
    // Two sheets for one input in four: the second sheet's commands are the first one's again.
    stack->Device().LoadSheets(input.Byte() % 4 == 3 ? 2 : 1, true, kPageLength);
    if (stack->Ready()) {
        stack->Link().Use(&input);
        stack->RunJob();
        stack->Link().Use(nullptr);
    }
    return 0;
}
