// A simulator program (sim/program, scannersim) run as a process of its own, as a script or a
// whole-system test runs it: its standard input is a pipe whose closing ends it, and its first line
// of output says that its device is there.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "sim/SimulatorChild.h"

namespace test_simulator {

// Real time: how long the simulator may take to start, to answer or to end.
inline constexpr std::chrono::milliseconds kProcessLimit = std::chrono::seconds(60);

class Simulator {
public:
    // program: the built simulator's host path.
    Simulator(const char* program, const std::vector<std::string>& arguments) {
        std::string error;
        if (!m_child.Start(program, arguments, &error)) {
            ADD_FAILURE() << error;
        }
    }

    // The line it prints when its device is there; nothing when it ended or said nothing in time.
    std::optional<std::string> ReadyLine() { return m_child.ReadLine(kProcessLimit); }

    // One command of the simulator's control channel and its answer line; nothing when it did not
    // answer in time.
    std::optional<std::string> Ask(const std::string& command) {
        if (!m_child.WriteLine(command)) {
            return std::nullopt;
        }
        return ReadyLine();
    }

    void CloseInput() { m_child.CloseInput(); }
    void Signal(int signal) { m_child.Signal(signal); }

    // Its exit code, or -1 when it did not end in time (it is killed then) or was killed.
    int Wait() { return m_child.Wait(kProcessLimit); }

private:
    sim::SimulatorChild m_child;
};

} // namespace test_simulator
