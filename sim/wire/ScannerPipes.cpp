// ScannerPipes: the host's bulk-out bytes handed to the device, its bulk-in answers taken one whole
// transfer at a time with a bounded wait, and a pipe's reset.
#include "sim/wire/ScannerPipes.h"

#include <poll.h>

#include <cerrno>
#include <mutex>

#include "platform/kernel32/sync/events.h"
#include "platform/winapi/errors.h"
#include "sim/device/SimulatedScanner.h"

namespace simwire {
namespace {

// Room for the largest answer of the device in one read: a chunk of image data with its header.
constexpr std::size_t kReadRoom = 8 * 1024 * 1024;
// How long the device may take to take a packet of bulk-out: it never takes long when all is well.
constexpr int kOutLimitMs = 60000;

bool WaitFor(const platform::Event& event, int milliseconds) {
    pollfd entry{event.WaitDescriptor(), POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, milliseconds);
        if (ready >= 0 || errno != EINTR) {
            return ready > 0;
        }
    }
}

} // namespace

ScannerPipes::ScannerPipes(std::shared_ptr<sim::SimulatedScanner> scanner)
    : m_scanner(std::move(scanner)), m_inDone(platform::MakeManualResetEvent()),
      m_outDone(platform::MakeManualResetEvent()) {}

ScannerPipes::~ScannerPipes() {
    DropIn();
}

std::optional<sim::Bytes> ScannerPipes::TakeIn(std::chrono::milliseconds wait) {
    if (m_inDone == nullptr) {
        return std::nullopt;
    }
    std::shared_ptr<platform::UsbRequest> read;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_read == nullptr) {
            m_readBuffer.resize(kReadRoom);
            m_inDone->Reset();
            m_read = std::make_shared<platform::UsbRequest>(
                platform::UsbRequestKind::BulkIn, platform::UsbPipe::BulkIn, m_readBuffer.data(), nullptr,
                static_cast<DWORD>(kReadRoom), nullptr, m_inDone);
            read = m_read;
            m_scanner->Submit(read);
        }
        read = m_read;
    }
    if (!read->IsDone()) {
        WaitFor(*m_inDone, static_cast<int>(wait.count()));
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_read != read || !read->IsDone()) {
        return std::nullopt; // still to come, or given up meanwhile
    }
    m_read.reset();
    if (read->Error() != 0) {
        return std::nullopt;
    }
    return sim::Bytes(m_readBuffer.begin(), m_readBuffer.begin() + read->BytesTransferred());
}

int ScannerPipes::InReadyDescriptor() const {
    return m_inDone != nullptr ? m_inDone->WaitDescriptor() : -1;
}

bool ScannerPipes::PutOut(const BYTE* data, std::size_t size) {
    if (m_outDone == nullptr) {
        return false;
    }
    m_outDone->Reset();
    auto request =
        std::make_shared<platform::UsbRequest>(platform::UsbRequestKind::BulkOut, platform::UsbPipe::BulkOut,
                                               nullptr, data, static_cast<DWORD>(size), nullptr, m_outDone);
    m_scanner->Submit(request);
    if (!request->IsDone() && !WaitFor(*m_outDone, kOutLimitMs)) {
        if (request->Finish(ERROR_OPERATION_ABORTED)) {
            m_scanner->Abort(request);
        }
        return false;
    }
    return request->IsDone() && request->Error() == 0;
}

void ScannerPipes::ResetPipe(platform::UsbPipe pipe) {
    if (pipe == platform::UsbPipe::BulkIn) {
        DropIn();
    }
    auto reset = std::make_shared<platform::UsbRequest>(platform::UsbRequestKind::ResetPipe, pipe, nullptr,
                                                        nullptr, 0, nullptr, nullptr);
    m_scanner->Submit(reset);
    if (reset->Finish(0)) {
        m_scanner->Abort(reset);
    }
}

void ScannerPipes::DropIn() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_read == nullptr) {
        return;
    }
    if (m_read->Finish(ERROR_OPERATION_ABORTED)) {
        m_scanner->Abort(m_read);
    }
    m_read.reset();
}

} // namespace simwire
