#include "sim/program/ControlChannel.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "sim/SimulatedScanner.h"
#include "sim/program/SimulatorOptions.h"

namespace scannersim {
namespace {

constexpr unsigned kMaxSheets = 100;

bool ParseHex(const std::string& word, unsigned limit, unsigned* pValue) {
    if (word.empty() || word.size() > 8) {
        return false;
    }
    unsigned long value = 0;
    for (const char c : word) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) {
            return false;
        }
        value = value * 16 + static_cast<unsigned long>(digit);
    }
    if (value > limit) {
        return false;
    }
    *pValue = static_cast<unsigned>(value);
    return true;
}

std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

} // namespace

std::string ControlChannel::Load(std::istream& words) {
    std::string count;
    std::string sides;
    std::string length = "0";
    std::string extra;
    words >> count >> sides;
    if (!(words >> length)) {
        length = "0";
    }
    if (words >> extra) {
        return "error load takes <n> simplex|duplex [<length>]";
    }
    const std::optional<unsigned> sheets = ParseDecimal(count, kMaxLoadedSheets);
    if (!sheets || *sheets == 0) {
        return "error bad sheet count " + count;
    }
    if (sides != "simplex" && sides != "duplex") {
        return "error load takes simplex or duplex, not " + sides;
    }
    const std::optional<unsigned> pageLength = ParseDecimal(length, kMaxPageLength);
    if (!pageLength) {
        return "error bad page length " + length;
    }
    m_scanner.LoadSheets(*sheets, sides == "duplex", *pageLength);
    return "ok";
}

// --- Scan conditions: per-sheet conditions, data pace, stalled reads, violations. ---

namespace {

// One sheet condition word applied to a sheet; false when the word is not one.
bool ApplySheetCondition(const std::string& word, sim::Sheet& sheet) {
    const std::size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    if (equals != std::string::npos) {
        unsigned value = 0;
        if (!ParseHex(word.substr(equals + 1), 0xFFFF, &value)) {
            return false;
        }
        if (name == "control-front" || name == "control-back") {
            (name == "control-front" ? sheet.front : sheet.back).controlSheet = static_cast<WORD>(value);
            return true;
        }
        if (name == "patch-front" || name == "patch-back") {
            (name == "patch-front" ? sheet.front : sheet.back).patchCode = value;
            return true;
        }
        return false;
    }
    if (name == "blank-front" || name == "blank-back") {
        (name == "blank-front" ? sheet.front : sheet.back).blank = true;
    } else if (name == "second-front" || name == "second-back") {
        (name == "second-front" ? sheet.front : sheet.back).deliverSecond = true;
    } else if (name == "double-feed") {
        sheet.doubleFeed = true;
    } else if (name == "folded-corner") {
        sheet.foldedCorner = true;
    } else if (name == "jam") {
        sheet.midPageStop = sim::MidPageStop::Jam;
    } else if (name == "cover-open") {
        sheet.midPageStop = sim::MidPageStop::CoverOpen;
    } else {
        return false;
    }
    return true;
}

constexpr unsigned kMaxStalledReads = 10000;
constexpr unsigned kMaxFeedDelay = 10000000;

} // namespace

bool ControlChannel::ScanConditions(const std::string& command, std::istream& words, std::string* answer) {
    if (command != "sheet" && command != "stall" && command != "feed-delay" && command != "rate" &&
        command != "violations") {
        return false;
    }
    std::vector<std::string> arguments;
    for (std::string word; words >> word;) {
        arguments.push_back(word);
    }
    if (command == "sheet") {
        const std::string range = arguments.empty() ? std::string() : arguments[0];
        const std::size_t dash = range.find('-');
        const std::optional<unsigned> first = ParseDecimal(range.substr(0, dash), kMaxLoadedSheets);
        const std::optional<unsigned> last =
            dash == std::string::npos ? first : ParseDecimal(range.substr(dash + 1), kMaxLoadedSheets);
        if (!first || !last || *first == 0 || *last < *first || arguments.size() < 2) {
            *answer = "error sheet takes <k>[-<m>] <condition>...";
            return true;
        }
        sim::Sheet probe;
        for (std::size_t i = 1; i < arguments.size(); ++i) {
            if (!ApplySheetCondition(arguments[i], probe)) {
                *answer = "error unknown sheet condition " + arguments[i];
                return true;
            }
        }
        if (*last > m_scanner.GetHopper().Count()) {
            *answer = "error the hopper holds fewer sheets";
            return true;
        }
        for (unsigned k = *first; k <= *last; ++k) {
            m_scanner.GetHopper().Change(k - 1, [&](sim::Sheet& sheet) {
                for (std::size_t i = 1; i < arguments.size(); ++i) {
                    ApplySheetCondition(arguments[i], sheet);
                }
            });
        }
        *answer = "ok";
        return true;
    }
    if (command == "violations") {
        const std::vector<sim::Violation> violations = m_scanner.GetTranscript().Violations();
        *answer = "violations " + std::to_string(violations.size()) +
                  (violations.empty() ? "" : " " + violations.front().text);
        return true;
    }
    const unsigned limit = command == "stall" ? kMaxStalledReads : kMaxFeedDelay;
    const std::optional<unsigned> value = arguments.size() == 1 ? ParseDecimal(arguments[0], limit) : std::nullopt;
    if (!value) {
        *answer = "error " + command + " takes one number up to " + std::to_string(limit);
        return true;
    }
    if (command == "stall") {
        m_scanner.GetFaults().EmptyReads(*value);
    } else if (command == "feed-delay") {
        m_scanner.Scan().SetFeedDelay(*value);
    } else {
        m_scanner.Scan().SetArrivalRate(*value);
    }
    *answer = "ok";
    return true;
}

// --- end of the scan conditions ---

std::string ControlChannel::Handle(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::vector<unsigned> values;
    std::string word;
    if (command == "count") {
        std::string name;
        std::getline(words >> std::ws, name);
        if (name.empty()) {
            return "count " + std::to_string(m_scanner.GetHopper().Count());
        }
        std::size_t count = 0;
        for (const std::string& answered : m_scanner.GetTranscript().CommandNames()) {
            count += answered == name ? 1 : 0;
        }
        return "count " + std::to_string(count);
    }
    if (command == "load") {
        return Load(words);
    }
    std::string conditionAnswer;
    if (ScanConditions(command, words, &conditionAnswer)) {
        return conditionAnswer;
    }
    if (command == "refill") {
        if (words >> word) {
            return "error refill takes nothing";
        }
        return m_scanner.GetHopper().Refill() ? "ok" : "error nothing loaded yet";
    }
    while (words >> word) {
        unsigned value = 0;
        if (!ParseHex(word, 0xFFFF, &value)) {
            return "error bad number " + word;
        }
        values.push_back(value);
    }
    auto takes = [&](std::size_t count) { return values.size() == count; };
    sim::Panel& panel = m_scanner.GetPanel();
    if (command == "key" && !values.empty()) {
        for (const unsigned value : values) {
            if (value > 0xFF) {
                return "error bad key data";
            }
            panel.QueueKeyEvent(static_cast<BYTE>(value));
        }
        return "ok";
    }
    if (command == "panel" && takes(1) && values[0] <= 0xFF) {
        panel.SetPanelState(static_cast<BYTE>(values[0]));
        return "ok";
    }
    if (command == "feed-buttons" && takes(2)) {
        panel.SetFeedButtons(values[0] != 0, values[1] != 0);
        return "ok";
    }
    if (command == "sheets" && takes(1) && values[0] <= kMaxSheets) {
        for (unsigned i = 0; i < values[0]; ++i) {
            m_scanner.GetHopper().Load(sim::MakeSheet(sim::Bytes(16, 0xFF)));
        }
        return "ok";
    }
    if (command == "cover" && takes(1)) {
        m_scanner.Sense().SetCoverOpen(values[0] != 0);
        return "ok";
    }
    if (command == "indicator" && takes(0)) {
        const std::vector<BYTE> writes = panel.IndicatorWrites();
        return writes.empty() ? "indicator none" : "indicator " + Hex(writes.back());
    }
    if (command == "colors" && takes(0)) {
        const auto colors = panel.Colors();
        return colors ? "colors " + Hex(colors->first) + " " + Hex(colors->second) : "colors none";
    }
    if (command == "image" && takes(0)) {
        const auto image = panel.LcdImage();
        if (!image) {
            return "image none";
        }
        unsigned sum = 0;
        for (const BYTE byte : *image) {
            sum += byte;
        }
        return "image " + std::to_string(image->size()) + " " + Hex(sum);
    }
    if (command == "asleep" && takes(0)) {
        return std::string("asleep ") + (m_scanner.GetCounters().Asleep() ? "1" : "0");
    }
    if (command == "counters" && takes(0)) {
        const sim::Counters& counters = m_scanner.GetCounters();
        return "counters " + std::to_string(counters.CleaningResets()) + " " +
               std::to_string(counters.ReplacementResets()) + " " + std::to_string(counters.CleaningThreshold()) + " " +
               std::to_string(counters.ReplacementThreshold());
    }
    return "error unknown command " + command;
}

} // namespace scannersim
