// What the wire's two programs share: their command line (the wire's own options, then scannersim's),
// the simulated scanner they make from it, and the handler of their control channel's lines.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/program/SimulatorOptions.h"
#include "sim/wire/WireFaults.h"

namespace sim {
class SimulatedScanner;
}

namespace simwire {

struct WireOptions {
    // The wire's own options, by name without the dashes ("control", "socket", ...), each taking a value.
    std::vector<std::pair<std::string, std::string>> own;
    scannersim::SimulatorOptions simulator;
    // The serial number the device gives on the bus.
    std::string serial;

    std::string Own(const std::string& name) const;
};

// Takes the options named (each with a value) off the arguments and parses the rest as scannersim's.
std::optional<WireOptions> ParseWireOptions(std::vector<std::string> arguments,
                                            const std::vector<std::string>& ownNames, std::string* error);

// The simulated scanner the options describe, its hopper loaded and its pace set.
std::shared_ptr<sim::SimulatedScanner> MakeScanner(const WireOptions& options);

// A control line's answer: "usb plug" and "usb unplug" go to the transport, the other "usb ..."
// lines to the wire's faults, the rest to the simulator's control channel. After "usb clear"
// cleared runs when given (the gadget drops what it was sending, as a clear-halt would).
std::function<std::string(const std::string&)>
ControlHandler(sim::SimulatedScanner& scanner, WireFaults& faults, std::function<std::string()> unplug,
               std::function<std::string()> plug, std::function<void()> cleared = {});

// "\\?\usb#vid_vvvv&pid_pppp#<serial in lower case>#{6bdd1fc6-...}", as the prefix names the device.
std::string InterfacePathOf(std::uint16_t vendorId, std::uint16_t productId, const std::string& serial);

} // namespace simwire
