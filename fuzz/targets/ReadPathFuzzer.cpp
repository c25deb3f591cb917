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
// The input is: a byte for the job (its sheets), then for each answer a step byte and what the
// step needs. Once the input is used up every answer passes as the device sent it, so the empty
// input is the simulator's own job.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInput.h"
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
constexpr DWORD kCommandBlockLength = 24;
constexpr std::size_t kCdbOffset = 12;
// What one read of the device's queue takes; a transfer that fills it continues in the next.
constexpr DWORD kPieceBytes = 256 * 1024;
constexpr std::size_t kMaxPiecesPerCommand = 64;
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

// The simulated scanner behind a link that hands its bulk-in transfers over as the input says.
class HostileLink final : public platform::UsbBackend {
public:
    explicit HostileLink(std::shared_ptr<sim::SimulatedScanner> device)
        : m_device(std::move(device)), m_piece(kPieceBytes), m_poller([this] { Poll(); }) {}
    ~HostileLink() override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStopping = true;
        }
        m_wake.notify_all();
        m_poller.join();
    }
    HostileLink(const HostileLink&) = delete;
    HostileLink& operator=(const HostileLink&) = delete;

    // The input that makes the answers from now on; null: every answer passes.
    void Use(fuzz::FuzzInput* input) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_input = input;
    }

    DWORD Open() override { return m_device->Open(); }
    void Close() override { m_device->Close(); }

    void Submit(const std::shared_ptr<platform::UsbRequest>& request) override {
        switch (request->Kind()) {
        case platform::UsbRequestKind::BulkOut:
            SubmitOut(request);
            return;
        case platform::UsbRequestKind::BulkIn: {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_waiting.push_back(request);
            ServeFromDevice();
            m_wake.notify_all();
            return;
        }
        case platform::UsbRequestKind::CancelPipe:
            if (request->Pipe() == platform::UsbPipe::BulkIn) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_waiting.clear(); // the device file has given them up already
            }
            break;
        case platform::UsbRequestKind::ResetPipe:
            break;
        }
        m_device->Submit(request);
    }

    void Abort(const std::shared_ptr<platform::UsbRequest>& request) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            std::erase(m_waiting, request);
        }
        m_device->Abort(request);
    }

private:
    void SubmitOut(const std::shared_ptr<platform::UsbRequest>& request) {
        const std::vector<BYTE>& bytes = request->OutData();
        const bool bCommand = bytes.size() == kCommandBlockLength;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (bCommand) {
            // A new command: the device forgets what it had not sent of the last answer.
            m_opcode = bytes[kCdbOffset];
            m_bScanning = m_bScanning || m_opcode == sim::opcode::kScan;
            m_queue.clear();
        }
        m_device->Submit(request);
    }

    // Under m_mutex: the waiting reads served, from what the device has queued when nothing is
    // left here. The device is read only while the host waits for it, never while it still
    // expects a command's data.
    void ServeFromDevice() {
        if (m_queue.empty() && !m_waiting.empty()) {
            Drain();
        }
        Serve();
    }

    // The device's answers that come over time reach reads that wait.
    void Poll() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_bStopping) {
            m_wake.wait_for(lock, std::chrono::milliseconds(1));
            if (!m_bStopping) {
                ServeFromDevice();
            }
        }
    }

    // Takes every transfer the device has queued, each as the input makes it.
    void Drain() {
        std::vector<BYTE> transfer;
        for (std::size_t i = 0; i < kMaxPiecesPerCommand; ++i) {
            auto read = std::make_shared<platform::UsbRequest>(platform::UsbRequestKind::BulkIn,
                                                               platform::UsbPipe::BulkIn, m_piece.data(),
                                                               nullptr, kPieceBytes, nullptr, nullptr);
            m_device->Submit(read);
            if (!read->IsDone()) {
                read->Finish(ERROR_OPERATION_ABORTED);
                m_device->Abort(read);
                break;
            }
            if (read->Error() != 0) {
                break;
            }
            transfer.insert(transfer.end(), m_piece.begin(), m_piece.begin() + read->BytesTransferred());
            if (read->BytesTransferred() == kPieceBytes) {
                continue;
            }
            Hand(std::move(transfer));
            transfer.clear();
        }
    }

    void Hand(std::vector<BYTE> transfer) {
        if (!m_bScanning || !AnswersReadPath(m_opcode) || m_input == nullptr || m_input->Empty()) {
            m_queue.push_back(std::move(transfer));
            return;
        }
        switch (m_input->Byte() % 8) {
        case 3: { // replaced
            const auto chunk = m_input->Chunk();
            transfer.assign(chunk.begin(), chunk.end());
            break;
        }
        case 4: { // a 32-bit field patched: a size, a count, a status
            const std::size_t at = m_input->Byte();
            BYTE value[4];
            for (BYTE& byte : value) {
                byte = m_input->Byte();
            }
            if (at + sizeof value <= transfer.size()) {
                std::memcpy(transfer.data() + at, value, sizeof value);
            }
            break;
        }
        case 5: { // cut short
            std::size_t keep = m_input->Byte();
            keep |= static_cast<std::size_t>(m_input->Byte()) << 8;
            transfer.resize(std::min(transfer.size(), keep));
            break;
        }
        case 6: // never sent: the device is silent
            return;
        case 7: { // bytes behind it
            const auto chunk = m_input->Chunk();
            transfer.insert(transfer.end(), chunk.begin(), chunk.end());
            break;
        }
        default: // as the device sent it
            break;
        }
        m_queue.push_back(std::move(transfer));
    }

    // Under m_mutex: waiting reads take the front transfer whole when it fits, else part of it.
    void Serve() {
        while (!m_waiting.empty() && !m_queue.empty()) {
            const std::shared_ptr<platform::UsbRequest> read = m_waiting.front();
            m_waiting.pop_front();
            std::vector<BYTE>& front = m_queue.front();
            const DWORD take = static_cast<DWORD>(std::min<std::size_t>(front.size(), read->Length()));
            if (!read->Receive(front.data(), take)) {
                continue;
            }
            front.erase(front.begin(), front.begin() + take);
            if (front.empty() || take == 0) {
                m_queue.pop_front();
            }
        }
    }

    const std::shared_ptr<sim::SimulatedScanner> m_device;
    fuzz::FuzzInput* m_input = nullptr;
    std::vector<BYTE> m_piece;
    std::mutex m_mutex;
    std::deque<std::shared_ptr<platform::UsbRequest>> m_waiting;
    std::deque<std::vector<BYTE>> m_queue;
    BYTE m_opcode = 0;
    bool m_bScanning = false;
    bool m_bStopping = false;
    std::condition_variable m_wake;
    std::thread m_poller; // last: started once the rest is made
};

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
    HostileLink& Link() { return *m_link; }

    // The scanner open, locked and set for the job; false when it cannot be. A failed Read ends
    // the driver's job, so a job that failed leaves the scanner to the next one unless the driver
    // lost it: the scanner is opened again only when the driver no longer answers for it with the
    // job's settings, after a job that never ended, or when jobs have failed for a while; its
    // settings are set only when the current ones the open gave are not the job's.
    bool Ready() {
        if (m_bReady) {
            return true;
        }
        if (m_failedJobs != 0 && m_failedJobs < kFailedJobsBeforeReopen && StillSet()) {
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
    std::shared_ptr<HostileLink> m_link = std::make_shared<HostileLink>(m_device);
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
    stack->Device().LoadSheets(1 + input.Byte() % 2, true, kPageLength);
    if (stack->Ready()) {
        stack->Link().Use(&input);
        stack->RunJob();
        stack->Link().Use(nullptr);
    }
    return 0;
}
