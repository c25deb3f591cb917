// The simulated scanner: the device side of the engine's command set on the two bulk pipes. It is
// a platform::UsbBackend, so a host opens it through the still-image device file exactly as it
// opens a real scanner (platform::AttachUsbBackend), and every byte the host sends is decoded the
// way the device decodes it: lengths come from the command block, never from the host's buffers.
//
// Configuration and inspection go through the parts the scanner is made of (hopper, panel,
// counters, firmware, faults, transcript, what the host sent); each is reached by an accessor and
// is safe to use from any thread while the host talks to the device.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/usb/backend.h"
#include "sim/device/DeviceMutex.h"
#include "sim/device/HostRecords.h"
#include "sim/device/Identity.h"
#include "sim/device/Transcript.h"
#include "sim/engine/Counters.h"
#include "sim/engine/Faults.h"
#include "sim/engine/Firmware.h"
#include "sim/engine/Panel.h"
#include "sim/engine/ScanEngine.h"
#include "sim/engine/SenseState.h"

namespace sim {

class CommandDecoder;
class DeviceLink;

class SimulatedScanner : public platform::UsbBackend {
public:
    // productId: one of the compatible products (0x01B3 ...). An unknown id gives a device of no
    // model group with the texts of the first product, so tests can still see what the host does
    // with it.
    explicit SimulatedScanner(WORD productId);
    ~SimulatedScanner() override;
    SimulatedScanner(const SimulatedScanner&) = delete;
    SimulatedScanner& operator=(const SimulatedScanner&) = delete;

    WORD ProductId() const { return m_productId; }

    // The parts of the device. Each locks itself; the scanner holds its own lock around a command.
    Identity& GetIdentity() { return *m_identity; }
    SenseState& Sense() { return *m_sense; }
    HostRecords& Received() { return *m_received; }
    ScanEngine& Scan() { return *m_scan; }
    Hopper& GetHopper() { return m_scan->GetHopper(); }
    // Puts count generated sheets (Sheet.h), numbered from 1, into the hopper: simplex or duplex,
    // pages of pageLength 1/1200 inch (0: as long as the window).
    void LoadSheets(unsigned count, bool duplex, DWORD pageLength = 0) {
        GetHopper().LoadGenerated(count, duplex, pageLength);
        m_scan->DrawAhead();
    }
    Panel& GetPanel() { return *m_panel; }
    Counters& GetCounters() { return *m_counters; }
    Firmware& GetFirmware() { return *m_firmware; }
    Faults& GetFaults() { return *m_faults; }
    Transcript& GetTranscript() { return *m_transcript; }

    // The device is unplugged: pending and later requests end with ERROR_DEVICE_NOT_CONNECTED and
    // opens with ERROR_FILE_NOT_FOUND, until Reconnect (which powers the device on afresh: unit
    // attention, empty pipes).
    void Disconnect();
    void Reconnect();
    bool IsConnected() const;
    // Every open answers this error (0: opens succeed).
    void SetOpenError(DWORD error);
    std::size_t OpenHandles() const;

    // Lets the device's own time run: data that arrives over time and becoming-ready are driven by
    // the platform clock; a waiting read is served as soon as its data is there. Called by the
    // scanner's timer; exposed for tests that step the clock themselves.
    void Poll();

    DWORD Open() override;
    void Close() override;
    void Submit(const std::shared_ptr<platform::UsbRequest>& request) override;
    void Abort(const std::shared_ptr<platform::UsbRequest>& request) override;

private:
    void WakeTimer();
    void RunTimer();

    const WORD m_productId;
    SharedDeviceMutex m_mutex;
    std::unique_ptr<Transcript> m_transcript;
    std::unique_ptr<Identity> m_identity;
    std::unique_ptr<SenseState> m_sense;
    std::unique_ptr<HostRecords> m_received;
    std::unique_ptr<Counters> m_counters;
    std::unique_ptr<Faults> m_faults;
    std::unique_ptr<ScanEngine> m_scan;
    std::unique_ptr<Panel> m_panel;
    std::unique_ptr<Firmware> m_firmware;
    std::unique_ptr<CommandDecoder> m_decoder;
    std::unique_ptr<DeviceLink> m_link;
    DWORD m_dwOpenError = 0;
    std::size_t m_openHandles = 0;

    std::mutex m_timerMutex;
    std::condition_variable m_timerWake;
    bool m_bStopping = false;
    bool m_bDataDue = false; // a read waits for data queued for later
    std::thread m_timer;
};

} // namespace sim
