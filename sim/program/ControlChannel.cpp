#include "sim/program/ControlChannel.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <vector>

#include "sim/device/SimulatedScanner.h"
#include "sim/engine/Faults.h"
#include "sim/program/SimulatorOptions.h"

namespace scannersim {
namespace {

constexpr unsigned kMaxSheets = 100;
// The panel state's duplex-mode bit and the kinds of key event.
constexpr BYTE kDuplexMode = 0x80;
constexpr BYTE kPressKind = 1;
constexpr BYTE kLongPressKind = 2;
constexpr unsigned kMaxFaultSheet = 1000000;
constexpr unsigned kMaxBusyMs = 600000;
// Real time a side of the largest window takes to draw, and more.
constexpr std::chrono::milliseconds kDrawnLimit = std::chrono::seconds(30);

bool ParseHex(const std::string& word, unsigned limit, unsigned* pValue) {
    if (word.empty() || word.size() > 8) {
        return false;
    }
    unsigned long value = 0;
    for (const char c : word) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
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

// The words left on the line, none of them empty.
std::vector<std::string> Rest(std::istream& words) {
    std::vector<std::string> rest;
    std::string word;
    while (words >> word) {
        rest.push_back(word);
    }
    return rest;
}

} // namespace

// --- Buttons, sensors and faults ---

std::optional<std::string> ControlChannel::ButtonSensorOrFault(const std::string& command,
                                                               std::istream& words) {
    if (command == "press") {
        return Press(words);
    }
    if (command == "fault") {
        return Fault(words);
    }
    if (command != "sensor") {
        return std::nullopt;
    }
    const std::vector<std::string> rest = Rest(words);
    if (rest.size() != 2 || (rest[1] != "0" && rest[1] != "1")) {
        return std::string("error sensor takes cover|imprinter-door <0|1>");
    }
    const bool open = rest[1] == "1";
    if (rest[0] == "cover") {
        m_scanner.Sense().SetCoverOpen(open);
    } else if (rest[0] == "imprinter-door") {
        m_scanner.Sense().SetImprinterDoorOpen(open);
    } else {
        return "error unknown sensor " + rest[0];
    }
    return std::string("ok");
}

std::string ControlChannel::Press(std::istream& words) {
    const std::vector<std::string> rest = Rest(words);
    if (rest.empty() || (rest[0] != "simplex" && rest[0] != "duplex")) {
        return "error press takes simplex|duplex [long] [F<n>]";
    }
    bool longPress = false;
    std::optional<unsigned> function;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        if (rest[i] == "long" && !longPress) {
            longPress = true;
        } else if (rest[i].size() > 1 && rest[i][0] == 'F' && !function) {
            function = ParseDecimal(rest[i].substr(1), 9);
            if (!function || *function == 0) {
                return "error bad function " + rest[i];
            }
        } else {
            return "error press takes simplex|duplex [long] [F<n>], not " + rest[i];
        }
    }
    // The feed mode and function are the panel's state when the key events are read: the one key
    // counts as the SIMPLEX or the DUPLEX button by the mode shown.
    if (!m_scanner.GetIdentity().HasIndicator()) {
        return std::string("error press needs a panel with a function display");
    }
    sim::Panel& panel = m_scanner.GetPanel();
    const BYTE shown = function ? static_cast<BYTE>(*function) : static_cast<BYTE>(panel.FunctionNumber());
    panel.SetPanelState(static_cast<BYTE>((rest[0] == "duplex" ? kDuplexMode : 0) | shown));
    if (longPress) {
        panel.QueueKeyEvent(sim::KeyData(kLongPressKind, 0));
    } else {
        // Down and up: the driver's latch for the key ends as it began.
        panel.QueueKeyEvent(sim::KeyData(kPressKind, 0));
        panel.QueueKeyEvent(sim::KeyData(kPressKind, 0));
    }
    return "ok";
}

std::string ControlChannel::Fault(std::istream& words) {
    const std::vector<std::string> rest = Rest(words);
    sim::Faults& faults = m_scanner.GetFaults();
    if (rest.size() == 1 && rest[0] == "clear") {
        faults.Clear();
        return "ok";
    }
    if (rest.size() != 2) {
        return "error fault takes jam|skew|double-feed|cover-open <sheet>, busy <ms>, status <hex>|none or "
               "clear";
    }
    const std::pair<const char*, sim::SheetFault> sheetFaults[] = {
        {"jam", sim::SheetFault::Jam},
        {"skew", sim::SheetFault::Skew},
        {"double-feed", sim::SheetFault::DoubleFeed},
        {"cover-open", sim::SheetFault::CoverOpen}};
    for (const auto& [name, fault] : sheetFaults) {
        if (rest[0] == name) {
            const std::optional<unsigned> sheet = ParseDecimal(rest[1], kMaxFaultSheet);
            if (!sheet || *sheet == 0) {
                return "error bad sheet number " + rest[1];
            }
            faults.AtSheet(*sheet, fault);
            return "ok";
        }
    }
    if (rest[0] == "busy") {
        const std::optional<unsigned> ms = ParseDecimal(rest[1], kMaxBusyMs);
        if (!ms) {
            return "error bad time " + rest[1];
        }
        m_scanner.Sense().SetBusyFor(*ms);
        return "ok";
    }
    if (rest[0] == "status") {
        if (rest[1] == "none") {
            faults.ForceStatusWord(std::nullopt);
            return "ok";
        }
        unsigned word = 0;
        if (!ParseHex(rest[1], 0xFFFFFFFF, &word)) {
            return "error bad status word " + rest[1];
        }
        faults.ForceStatusWord(word);
        return "ok";
    }
    return "error unknown fault " + rest[0];
}

// --- Sheets and the raw panel ---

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
    const std::optional<unsigned> value =
        arguments.size() == 1 ? ParseDecimal(arguments[0], limit) : std::nullopt;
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
    if (std::optional<std::string> answer = ButtonSensorOrFault(command, words)) {
        return *answer;
    }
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
        if (!m_scanner.GetHopper().Refill()) {
            return "error nothing loaded yet";
        }
        m_scanner.Scan().DrawAhead();
        return "ok";
    }
    if (command == "drawn") {
        if (words >> word) {
            return "error drawn takes nothing";
        }
        return m_scanner.Scan().WaitDrawn(kDrawnLimit) ? "ok" : "error the sheets are not drawn yet";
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
    if (command == "timers" && takes(0)) {
        const sim::Counters& counters = m_scanner.GetCounters();
        return "timers " + std::to_string(counters.SleepTime()) + " " + std::to_string(counters.OffTime());
    }
    if (command == "counters" && takes(0)) {
        const sim::Counters& counters = m_scanner.GetCounters();
        return "counters " + std::to_string(counters.CleaningResets()) + " " +
               std::to_string(counters.ReplacementResets()) + " " +
               std::to_string(counters.CleaningThreshold()) + " " +
               std::to_string(counters.ReplacementThreshold());
    }
    return "error unknown command " + command;
}

} // namespace scannersim
