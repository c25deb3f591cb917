// HostileLink: commands passed to the device as they come, its bulk-in transfers drained into a queue, each
// changed as the input says (Hand), and the waiting reads served from the queue, also by a polling thread.
#include "fuzz/HostileLink.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "sim/device/CommandCodes.h"

namespace fuzz {
namespace {

constexpr std::size_t kCommandBlockLength = 24;
constexpr std::size_t kCdbOffset = 12;
// What one read of the device's queue takes; a transfer that fills it continues in the next.
constexpr DWORD kPieceBytes = 256 * 1024;
constexpr std::size_t kMaxPiecesPerCommand = 64;

} // namespace

HostileLink::HostileLink(std::shared_ptr<sim::SimulatedScanner> device, Chooses chooses)
    : m_device(std::move(device)), m_chooses(std::move(chooses)), m_piece(kPieceBytes),
      m_poller([this] { Poll(); }) {}

HostileLink::~HostileLink() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
    }
    m_wake.notify_all();
    m_poller.join();
}

void HostileLink::Use(FuzzInput* input) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_input = input;
}

void HostileLink::Submit(const std::shared_ptr<platform::UsbRequest>& request) {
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

void HostileLink::Abort(const std::shared_ptr<platform::UsbRequest>& request) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::erase(m_waiting, request);
    }
    m_device->Abort(request);
}

void HostileLink::SubmitOut(const std::shared_ptr<platform::UsbRequest>& request) {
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

// Under m_mutex: the waiting reads served, from what the device has queued when nothing is left
// here. The device is read only while the host waits for it, never while it still expects a
// command's data.
void HostileLink::ServeFromDevice() {
    if (m_queue.empty() && !m_waiting.empty()) {
        Drain();
    }
    Serve();
}

// The device's answers that come over time reach reads that wait.
void HostileLink::Poll() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_bStopping) {
        m_wake.wait_for(lock, std::chrono::milliseconds(1));
        if (!m_bStopping) {
            ServeFromDevice();
        }
    }
}

// Takes every transfer the device has queued, each as the input makes it.
void HostileLink::Drain() {
    std::vector<BYTE> transfer;
    for (std::size_t i = 0; i < kMaxPiecesPerCommand; ++i) {
        auto read = std::make_shared<platform::UsbRequest>(platform::UsbRequestKind::BulkIn,
                                                           platform::UsbPipe::BulkIn, m_piece.data(), nullptr,
                                                           kPieceBytes, nullptr, nullptr);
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

void HostileLink::Hand(std::vector<BYTE> transfer) {
    if (m_input == nullptr || m_input->Empty() || !m_chooses(m_opcode, m_bScanning)) {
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
void HostileLink::Serve() {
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

} // namespace fuzz
