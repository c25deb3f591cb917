// A simulated scanner in a prefix of the program's own: a fresh prefix folder (the program's
// account administers it, as an installation's owner does), the built driver laid into the maker's
// common-files folder as the installation lays it, and the simulator program serving the device
// into the prefix as a child process, with the scanner-power event set and its hopper loaded.
// Going away ends the simulator and removes the prefix.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "tools/krnscan/ScanOptions.h"

namespace krnscan {

class SimulatedScanner {
public:
    // Null, with a one-line reason, when the prefix cannot be made, the driver not laid or the
    // simulator does not come up in time.
    static std::unique_ptr<SimulatedScanner> Start(const std::string& simulatorProgram, const std::string& builtDriver,
                                                   const ScanOptions& options, std::string* error);
    ~SimulatedScanner();
    SimulatedScanner(const SimulatedScanner&) = delete;
    SimulatedScanner& operator=(const SimulatedScanner&) = delete;

    const std::u16string& DevicePath() const { return m_devicePath; }

private:
    SimulatedScanner() = default;
    bool MakePrefix(std::string* error);
    bool Spawn(const std::string& program, const std::vector<std::string>& arguments, std::string* error);
    bool ReadLine(std::string* line);
    void Stop();

    std::string m_prefix;
    pid_t m_pid = -1;
    int m_to = -1;
    int m_from = -1;
    std::u16string m_devicePath;
};

// The simulator's options for the job's sheets: duplex sheets, as many as asked, of the length asked.
std::vector<std::string> SheetArguments(const ScanOptions& options);

} // namespace krnscan
