// The simulator program's control channel: one command a line on its standard input, one answer
// a line on its standard output, so that a test in another process can press the panel's keys,
// load sheets, open the cover and look at what the host set.
// The commands, their arguments and their answers are the table of ControlChannel.cpp, which
// also gives the list that `scannersim --help` prints. Setters answer "ok"; anything else
// "error <what>".
#pragma once

#include <string>

namespace sim {
class SimulatedScanner;
}

namespace scannersim {

class ControlChannel {
public:
    explicit ControlChannel(sim::SimulatedScanner& scanner) : m_scanner(scanner) {}

    // The answer to one command line (without its line end).
    std::string Handle(const std::string& line);

    // The commands, one a line or more: synopsis and what each does.
    static std::string Help();

private:
    sim::SimulatedScanner& m_scanner;
};

} // namespace scannersim
