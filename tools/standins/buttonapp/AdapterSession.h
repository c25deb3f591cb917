// The button application's side of IHardwareInterface: the friendly-name, defaults, customise,
// initialise, configure and start-scan-finish sequence of one job, each page written as a PNG file.
#pragma once

#include <cstdio>
#include <string>

#include "interfaces/HardwareInterface.h"

namespace buttonapp {

struct JobSettings {
    bool duplex = false;
    int32_t dataType = PLSCANMODE_GREY;
    int32_t width = 0;  // pixels; 0 keeps the default window
    int32_t height = 0; // lines
    std::string outputFolder;
};

class AdapterSession {
public:
    // report: where the session writes its one-line outcomes.
    AdapterSession(IHardwareInterface* adapter, FILE* report);
    ~AdapterSession();
    AdapterSession(const AdapterSession&) = delete;
    AdapterSession& operator=(const AdapterSession&) = delete;

    // The friendly-name list, the first unit selected; the unit's friendly name, empty on failure.
    std::u16string SelectFirstUnit();
    IHardwareInterface* Interface() const { return m_adapter; }
    // The scan job: the number of pages written, or -1 with the reason reported.
    int RunJob(const JobSettings& settings);

private:
    uint32_t Command(_PLSCANCOMMAND cmd, _PLSCANINFO* pInfo);
    bool WritePage(const JobSettings& settings, const _PLSCANINFO& info, const std::string& bytes, int index);
    int Fail(const std::string& reason);

    IHardwareInterface* m_adapter;
    FILE* m_report;
};

} // namespace buttonapp
