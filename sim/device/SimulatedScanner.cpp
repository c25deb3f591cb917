// SimulatedScanner: its parts made and joined, connecting and disconnecting, the backend's opens,
// closes, submits and aborts, and the timer that delivers data due later.
#include "sim/device/SimulatedScanner.h"

#include <chrono>

#include "platform/winapi/errors.h"
#include "sim/device/CommandDecoder.h"
#include "sim/device/DeviceLink.h"

namespace sim {
namespace {

// How often the device's own time is looked at while a read waits for data due later: that data
// reaches the read within this much real time. With nothing due the timer sleeps until woken.
constexpr std::chrono::milliseconds kTimerSlice(2);

} // namespace

SimulatedScanner::SimulatedScanner(WORD productId)
    : m_productId(productId), m_mutex(std::make_shared<DeviceMutex>()) {
    m_transcript = std::make_unique<Transcript>(m_mutex);
    m_identity = std::make_unique<Identity>(m_mutex, productId);
    m_sense = std::make_unique<SenseState>(m_mutex);
    m_received = std::make_unique<HostRecords>(m_mutex);
    m_counters = std::make_unique<Counters>(m_mutex);
    // The products of the two model groups have the power-off timer; 01A9 has only the sleep time.
    m_counters->SetPowerOffSupported(m_identity->Group() != ModelGroup::None);
    m_faults = std::make_unique<Faults>(m_mutex);
    m_scan = std::make_unique<ScanEngine>(m_mutex, *m_received, *m_sense, *m_counters, *m_faults);
    m_panel = std::make_unique<Panel>(m_mutex);
    m_firmware = std::make_unique<Firmware>(m_mutex);
    m_decoder =
        std::make_unique<CommandDecoder>(DeviceParts{*m_identity, *m_sense, *m_received, *m_scan, *m_panel,
                                                     *m_counters, *m_firmware, *m_faults, *m_transcript});
    m_link =
        std::make_unique<DeviceLink>(m_mutex, *m_decoder, *m_transcript, *m_faults, [this] { WakeTimer(); });
    m_timer = std::thread([this] { RunTimer(); });
}

SimulatedScanner::~SimulatedScanner() {
    {
        std::lock_guard<std::mutex> lock(m_timerMutex);
        m_bStopping = true;
    }
    m_timerWake.notify_all();
    m_timer.join();
    // Whatever the host still waits for will not come.
    m_link->Drop();
}

void SimulatedScanner::Disconnect() {
    DeviceGuard lock(*m_mutex);
    m_link->SetDisconnected(true);
    m_link->Drop();
}

void SimulatedScanner::Reconnect() {
    DeviceGuard lock(*m_mutex);
    m_link->Drop();
    m_link->SetDisconnected(false);
    m_sense->RaiseUnitAttention();
}

bool SimulatedScanner::IsConnected() const {
    return !m_link->Disconnected();
}

void SimulatedScanner::SetOpenError(DWORD error) {
    DeviceGuard lock(*m_mutex);
    m_dwOpenError = error;
}

std::size_t SimulatedScanner::OpenHandles() const {
    DeviceGuard lock(*m_mutex);
    return m_openHandles;
}

void SimulatedScanner::Poll() {
    m_link->Poll();
}

DWORD SimulatedScanner::Open() {
    DeviceGuard lock(*m_mutex);
    m_transcript->Record(platform::UsbOperation{platform::UsbOperation::Open});
    if (m_link->Disconnected()) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (m_dwOpenError != 0) {
        return m_dwOpenError;
    }
    ++m_openHandles;
    return 0;
}

void SimulatedScanner::Close() {
    DeviceGuard lock(*m_mutex);
    m_transcript->Record(platform::UsbOperation{platform::UsbOperation::Close});
    if (m_openHandles > 0) {
        --m_openHandles;
    }
}

void SimulatedScanner::Submit(const std::shared_ptr<platform::UsbRequest>& request) {
    m_link->Submit(request);
}

void SimulatedScanner::Abort(const std::shared_ptr<platform::UsbRequest>& request) {
    m_link->Abort(request);
}

// Called with the device's mutex held; the timer never holds its own mutex while it takes the
// device's.
void SimulatedScanner::WakeTimer() {
    {
        std::lock_guard<std::mutex> lock(m_timerMutex);
        m_bDataDue = true;
    }
    m_timerWake.notify_all();
}

void SimulatedScanner::RunTimer() {
    std::unique_lock<std::mutex> lock(m_timerMutex);
    while (!m_bStopping) {
        m_timerWake.wait(lock, [this] { return m_bStopping || m_bDataDue; });
        if (m_bStopping) {
            break;
        }
        // A poll that leaves a read waiting for later data sets it again, and the next poll
        // comes a slice later.
        m_bDataDue = false;
        lock.unlock();
        Poll();
        lock.lock();
        if (m_bDataDue) {
            m_timerWake.wait_for(lock, kTimerSlice, [this] { return m_bStopping; });
        }
    }
}

} // namespace sim
