// The simulator program (sim/program, scannersim) run as a child process, as a script, the scan
// program or a whole-system test runs it: its standard input is a pipe whose closing ends it (and
// carries control-channel commands), its standard output the lines it answers with, the first of
// which says that its device is there. It runs in a process group of its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace sim {

class SimulatorChild {
public:
    SimulatorChild() = default;
    // Ends the child if it still runs.
    ~SimulatorChild();
    SimulatorChild(const SimulatorChild&) = delete;
    SimulatorChild& operator=(const SimulatorChild&) = delete;

    // program: the built simulator's host path. False, with a one-line reason, when it cannot be
    // started.
    bool Start(const std::string& program, const std::vector<std::string>& arguments, std::string* error);
    // Its next line of output; nothing when it ended or said nothing within the limit.
    std::optional<std::string> ReadLine(std::chrono::milliseconds limit);
    bool WriteLine(const std::string& line);
    void CloseInput();
    void Signal(int signal);
    // Its exit code, or -1 when it did not end within the limit (it is killed then) or was killed.
    int Wait(std::chrono::milliseconds limit);
    // The child's process id; -1 before Start.
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_to = -1;
    int m_from = -1;
};

} // namespace sim
