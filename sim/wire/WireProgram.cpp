// The wire programs' command line, the simulated scanner made from it, their control handler, and the
// interface path the bus names the scanner by.
#include "sim/wire/WireProgram.h"

#include <cctype>
#include <cstdio>

#include "sim/device/SimulatedScanner.h"
#include "sim/program/ControlChannel.h"
#include "sim/program/ServedScanner.h"

namespace simwire {
namespace {

// The device's serial number on the bus when --serial gives none.
constexpr const char* kDefaultSerial = "SIMWIRE1";

} // namespace

// When an option was given twice the first value wins. An empty result means the option was
// absent, because ParseWireOptions refuses empty values.
std::string WireOptions::Own(const std::string& name) const {
    for (const auto& [key, value] : own) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

// Works on its own copy of the arguments, cutting out each named option with its value, so that
// the simulator's parser sees only the rest. From "--socket /a --pid 01B3" with the name "socket",
// it keeps the pair (socket, /a) and passes on "--pid 01B3".
std::optional<WireOptions> ParseWireOptions(std::vector<std::string> arguments,
                                            const std::vector<std::string>& ownNames, std::string* error) {
    WireOptions options;
    for (auto it = arguments.begin(); it != arguments.end();) {
        bool bOwn = false;
        for (const std::string& name : ownNames) {
            if (*it == "--" + name) {
                // The end is tested first, since the next argument may not exist. A value that
                // itself starts with dashes is accepted as it stands.
                if (it + 1 == arguments.end() || (it + 1)->empty()) {
                    *error = "--" + name + " takes a value";
                    return std::nullopt;
                }
                options.own.emplace_back(name, *(it + 1));
                // The erase returns the argument after the pair, so the outer loop must not
                // advance again. The break is needed too: the iterator may now be the end, which
                // the next name's comparison would dereference.
                it = arguments.erase(it, it + 2);
                bOwn = true;
                break;
            }
        }
        if (!bOwn) {
            ++it;
        }
    }
    std::optional<scannersim::SimulatorOptions> simulator =
        scannersim::ParseSimulatorOptions(arguments, error);
    if (!simulator) {
        return std::nullopt;
    }
    options.simulator = *simulator;
    options.serial = simulator->serial.empty() ? kDefaultSerial : simulator->serial;
    return options;
}

std::shared_ptr<sim::SimulatedScanner> MakeScanner(const WireOptions& options) {
    const scannersim::SimulatorOptions& simulator = options.simulator;
    auto scanner = std::make_shared<sim::SimulatedScanner>(simulator.productId);
    scanner->GetTranscript().SetKeptBytes(0);
    scannersim::ApplyIdentity(simulator, *scanner);
    scanner->Scan().SetFeedDelay(simulator.feedDelay);
    scanner->Scan().SetArrivalRate(simulator.arrivalRate);
    // With zero sheets the load is skipped and the scanner keeps the hopper it was built with.
    if (simulator.sheets != 0) {
        scanner->LoadSheets(simulator.sheets, simulator.duplex, simulator.pageLength);
    }
    return scanner;
}

// The returned function refers to the scanner and the faults without owning them, so both must
// outlive it. The channel is held by shared pointer, so copies of the function go on using the
// same one.
std::function<std::string(const std::string&)>
ControlHandler(sim::SimulatedScanner& scanner, WireFaults& faults, std::function<std::string()> unplug,
               std::function<std::string()> plug, std::function<void()> cleared) {
    auto channel = std::make_shared<scannersim::ControlChannel>(scanner);
    return [channel, &faults, unplug = std::move(unplug), plug = std::move(plug),
            cleared = std::move(cleared)](const std::string& line) {
        std::vector<std::string> words = SplitWords(line);
        // Blank lines and lines without "usb" go on whole, not as split words, so the simulator's
        // channel does its own parsing.
        if (words.empty() || words[0] != "usb") {
            return channel->Handle(line);
        }
        words.erase(words.begin());
        // Only the bare word reaches the transport; "usb unplug now" falls through to the faults'
        // handler, which answers with its error.
        if (words.size() == 1 && words[0] == "unplug") {
            return unplug();
        }
        if (words.size() == 1 && words[0] == "plug") {
            return plug();
        }
        std::string answer = faults.Handle(words);
        // Handle has reset the faults and let go of its lock by now, so the callback may use the
        // faults itself without a deadlock.
        if (cleared && words.size() == 1 && words[0] == "clear" && answer == "ok") {
            cleared();
        }
        return answer;
    };
}

std::string InterfacePathOf(std::uint16_t vendorId, std::uint16_t productId, const std::string& serial) {
    char ids[32];
    // Each id is padded to four lower-case hex digits, so 0x01B3 becomes "pid_01b3". The text is
    // always 17 characters and fits the buffer.
    std::snprintf(ids, sizeof ids, "vid_%04x&pid_%04x", vendorId, productId);
    std::string instance = serial;
    for (char& c : instance) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char above 127 can have.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return std::string("\\\\?\\usb#") + ids + "#" + instance + "#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
}

} // namespace simwire
