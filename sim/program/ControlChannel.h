// The simulator program's control channel: one command a line on its standard input, one answer
// a line on its standard output, so that a test in another process can press the panel's keys,
// load sheets, open the cover and look at what the host set. Commands (numbers in hex):
//   key <data>...            queue key-data bytes       panel <state>        the panel state byte
//   feed-buttons <i> <s>     the two feed-status keys   sheets <n>           load n blank sheets
//   cover <0|1>              the cover open or closed
//   indicator                "indicator <last byte written>" or "indicator none"
//   colors                   "colors <background> <text>" or "colors none"
//   image                    "image <size> <sum of the bytes>" or "image none"
//   asleep                   "asleep <0|1>"
//   counters                 "counters <cleaning resets> <replacement resets> <cleaning> <replacement>"
//   count <command name>     "count <n>": how many commands of that name the device has answered
// Setters answer "ok"; anything else "error <what>".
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

private:
    sim::SimulatedScanner& m_scanner;
};

} // namespace scannersim
