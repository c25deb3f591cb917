// The simulator program's control channel: one command a line on its standard input, one answer
// a line on its standard output, so that a test in another process can press the panel's keys,
// load sheets, open the cover and look at what the host set.
// Loading the hopper with generated sheets (Sheet.h; numbers in decimal):
//   load <n> simplex|duplex [<length>]  n sheets numbered 1 to n, pages of length 1/1200 inch
//                            (none or 0: as long as the scan window); a simplex sheet's back is blank
//   refill                   the last load again (sheets 1 to n once more)
//   count                    "count <n>": the sheets left in the hopper
// The other commands (numbers in hex):
//   key <data>...            queue key-data bytes       panel <state>        the panel state byte
//   feed-buttons <i> <s>     the two feed-status keys   sheets <n>           load n blank sheets
//                                                       (explicit 16-byte white images)
//   cover <0|1>              the cover open or closed
//   indicator                "indicator <last byte written>" or "indicator none"
//   colors                   "colors <background> <text>" or "colors none"
//   image                    "image <size> <sum of the bytes>" or "image none"
//   asleep                   "asleep <0|1>"
//   timers                   "timers <sleep> <off>": the power timers as the device holds them, in
//                            its own coding (decimal; see --off)
//   counters                 "counters <cleaning resets> <replacement resets> <cleaning> <replacement>"
//   count <command name>     "count <n>": how many commands of that name the device has answered
// Conditions of a scan (numbers in decimal unless named hex):
//   sheet <k>[-<m>] <condition>...  the k-th (to m-th) sheet waiting in the hopper (1: the next
//                            to feed) gets the conditions: blank-front, blank-back (blank sides),
//                            second-front, second-back (automatic colour delivers the second window),
//                            double-feed, folded-corner, jam, cover-open (the scan stops halfway
//                            through the front), control-front=<hex>, control-back=<hex> (the
//                            control-sheet word), patch-front=<hex>, patch-back=<hex>
//   stall <n>                the next n image reads find nothing although data is reported
//   feed-delay <ms>          platform time from a feed to the sheet's first data
//   rate <bytes per ms>      data arrives at this rate (0: all at once)
//   violations               "violations <n> [<first>]": the protocol violations recorded
// Buttons, sensors and faults (numbers in decimal):
//   press simplex|duplex [long] [F<n>]   one press of the panel's key with the feed mode (and
//                            function n, 1 to 9) shown: short (pressed and let go) or long;
//                            products with a function display only
//   sensor cover|imprinter-door <0|1>    the cover or the imprinter door open (1) or closed
//   fault jam|skew|double-feed|cover-open <sheet>   when the sheet with that number (counted since
//                            the device was made, from 1) is fed
//   fault busy <ms>          every command answers BUSY for that much platform time
//   fault status <hex>|none  a forced scanner status word, or none
//   fault clear              no fault armed any more
// Setters answer "ok"; anything else "error <what>".
#pragma once

#include <istream>
#include <optional>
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
    std::string Load(std::istream& words);
    // The commands of the scan conditions; false when command is none of them.
    bool ScanConditions(const std::string& command, std::istream& words, std::string* answer);
    // The button, sensor and fault commands; nothing when the command is none of them.
    std::optional<std::string> ButtonSensorOrFault(const std::string& command, std::istream& words);
    std::string Press(std::istream& words);
    std::string Fault(std::istream& words);

    sim::SimulatedScanner& m_scanner;
};

} // namespace scannersim
