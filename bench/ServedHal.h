// The HAL service serving a simulated scanner in the benchmark's prefix, as an installation lays
// it: the simulator program plugs the device (its installer run writes the driver key), the
// installer lays and registers the service's copy and the in-process HAL for it, the raster
// memory manager is installed, and the first object of the service's class starts the service. Going away
// stops the service and ends the simulator.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interfaces/KRNHAL.h"
#include "sim/SimulatorChild.h"

namespace bench {

class ServedHal {
public:
    // sheetArguments: the simulator's load. Null with a one-line reason when a step fails.
    static std::unique_ptr<ServedHal> Start(const std::vector<std::string>& sheetArguments,
                                            std::string* error);
    ~ServedHal();
    ServedHal(const ServedHal&) = delete;
    ServedHal& operator=(const ServedHal&) = delete;

    // The simulator's load for the next job: its first load the first time, then the same again,
    // and the job's first sheet drawn ahead (for the windows of the job before), so that a job
    // times the stack and not the simulator's drawing.
    bool NextJob(std::string* error);
    // Loads the simulator's hopper with its load again, or with that many generated duplex sheets.
    bool Refill(std::string* error);
    bool Load(unsigned sheets, std::string* error);
    // One command of the simulator's control channel ("feed-delay 8000"); false with its answer.
    bool Ask(const std::string& command, std::string* error);
    // A new object of the service's class; null with the reason.
    IKRNHAL* NewObject(std::string* error);
    // The simulated scanner's device, which a driver in this process can open while the service
    // has no connection to it (the service keeps the scanner-power event).
    const std::u16string& DevicePath() const { return m_devicePath; }
    // The processes of the way: the simulator program's, and the service's (-1 when it cannot be
    // told).
    pid_t SimulatorPid() const { return m_simulator.Pid(); }
    pid_t ServicePid() const;

private:
    ServedHal() = default;
    bool StopService();

    sim::SimulatorChild m_simulator;
    std::u16string m_devicePath;
    // An object that keeps the service started from the beginning.
    IKRNHAL* m_pKeeper = nullptr;
    bool m_bFirstLoadTaken = false;
};

// One IKRNHAL Control call with empty VARIANTs; the answer text in *text when given.
HRESULT HalControl(IKRNHAL* pHAL, LONG lCC, const std::u16string& in = u"", std::u16string* text = nullptr);

} // namespace bench
