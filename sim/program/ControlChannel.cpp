// The control channel's commands: buttons, sensors and faults, the hopper, scan conditions, the
// raw panel and the device's state, and the table that handles a line and gives the help.
#include "sim/program/ControlChannel.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <vector>

#include "sim/device/SimulatedScanner.h"
#include "sim/engine/Faults.h"
#include "sim/program/SimulatorOptions.h"

namespace scannersim {
namespace {

// Limit of the raw "sheets" command alone, whose count is read in hex: "sheets 64" loads 100
// sheets and "sheets 65" is refused. The "load" command has its own limit, kMaxLoadedSheets.
constexpr unsigned kMaxSheets = 100;
// The panel state's duplex-mode bit and the kinds of key event.
constexpr BYTE kDuplexMode = 0x80;
// These kinds are the first argument of sim::KeyData in Press. A short press is two events of kind
// 1, a long press a single event of kind 2.
constexpr BYTE kPressKind = 1;
constexpr BYTE kLongPressKind = 2;
// Far more than one load can hold, because "fault" numbers sheets from the device's making and not
// from the last load.
constexpr unsigned kMaxFaultSheet = 1000000;
// Ten minutes: 600 s of 1000 ms.
constexpr unsigned kMaxBusyMs = 600000;
constexpr unsigned kMaxBecomingReadyMs = 600000;
// Real time a side of the largest window takes to draw, and more.
constexpr std::chrono::milliseconds kDrawnLimit = std::chrono::seconds(30);

// Reads digits left to right, so "1F" goes 1, then 1 * 16 + 15 = 31. There is no room for a sign
// or a "0x" prefix: '-' and 'x' are not digits and fail the word. On failure *pValue keeps its old
// value.
bool ParseHex(const std::string& word, unsigned limit, unsigned* pValue) {
    // Eight digits are at most 0xFFFFFFFF, which fits even a 32-bit unsigned long, so the loop
    // below cannot overflow. The length counts leading zeros too: "000000001" is refused although
    // its value is 1.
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
    // Checked on the whole value, after the loop; because the limit is an unsigned, the cast that
    // follows loses nothing.
    if (value > limit) {
        return false;
    }
    *pValue = static_cast<unsigned>(value);
    return true;
}

// Upper case, without prefix or leading zeros, so ParseHex can read the text back. An unsigned of
// 32 bits needs eight digits and the closing null, well within the buffer.
std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// The words left on the line, none of them empty.
std::vector<std::string> Rest(std::istream& words) {
    std::vector<std::string> rest;
    std::string word;
    // The extraction skips runs of white space and fails at the end of the line, which is why no
    // empty word gets into the list and an empty rest gives an empty vector.
    while (words >> word) {
        rest.push_back(word);
    }
    return rest;
}

// --- Buttons, sensors and faults ---

std::string Sensor(sim::SimulatedScanner& scanner, std::istream& words) {
    const std::vector<std::string> rest = Rest(words);
    // The value is compared as text, so "01" or "2" is an error here, while the raw "cover"
    // command takes any hex number and treats all but 0 as open.
    if (rest.size() != 2 || (rest[1] != "0" && rest[1] != "1")) {
        return "error sensor takes cover|imprinter-door <0|1>";
    }
    const bool open = rest[1] == "1";
    if (rest[0] == "cover") {
        scanner.Sense().SetCoverOpen(open);
    } else if (rest[0] == "imprinter-door") {
        scanner.Sense().SetImprinterDoorOpen(open);
    } else {
        return "error unknown sensor " + rest[0];
    }
    return "ok";
}

// Parses the whole line before touching the panel, so a wrong word leaves the panel's state and
// its key queue as they were. The state is then set ahead of the events, because the mode and
// function are looked up when the events are read.
std::string Press(sim::SimulatedScanner& scanner, std::istream& words) {
    const std::vector<std::string> rest = Rest(words);
    if (rest.empty() || (rest[0] != "simplex" && rest[0] != "duplex")) {
        return "error press takes simplex|duplex [long] [F<n>]";
    }
    bool longPress = false;
    std::optional<unsigned> function;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        // Each option is taken once: a second "long", a second function or a bare "F" falls
        // through to the last branch and is an error.
        if (rest[i] == "long" && !longPress) {
            longPress = true;
        } else if (rest[i].size() > 1 && rest[i][0] == 'F' && !function) {
            // The limit of 9 and the test for 0 leave functions 1 to 9. Note that function is an
            // optional: once it holds a value, the condition above no longer matches.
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
    if (!scanner.GetIdentity().HasIndicator()) {
        return "error press needs a panel with a function display";
    }
    sim::Panel& panel = scanner.GetPanel();
    // Without an F word the function already shown is kept, so a plain "press duplex" changes only
    // the mode.
    const BYTE shown = function ? static_cast<BYTE>(*function) : static_cast<BYTE>(panel.FunctionNumber());
    // The mode is the top bit and the function goes into the bits below it: "press duplex F3"
    // gives 0x80 | 3 = 0x83, "press simplex F3" gives 0x03.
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

// Takes "clear" alone or a kind with one argument. Sheet faults and the forced status word go to
// the Faults object, whereas the two timed states belong to the sensing side; "clear" here calls
// only Faults::Clear.
std::string Fault(sim::SimulatedScanner& scanner, std::istream& words) {
    const std::vector<std::string> rest = Rest(words);
    sim::Faults& faults = scanner.GetFaults();
    // Tested before the general count check, as it is the one form without an argument.
    if (rest.size() == 1 && rest[0] == "clear") {
        faults.Clear();
        return "ok";
    }
    if (rest.size() != 2) {
        return "error fault takes jam|skew|double-feed|cover-open <sheet>, busy <ms>, becoming-ready <ms>, "
               "status <hex>|none or clear";
    }
    const std::pair<const char*, sim::SheetFault> sheetFaults[] = {
        {"jam", sim::SheetFault::Jam},
        {"skew", sim::SheetFault::Skew},
        {"double-feed", sim::SheetFault::DoubleFeed},
        {"cover-open", sim::SheetFault::CoverOpen}};
    // The comparison is of a std::string with a C string, so it is by content. A kind that matches
    // no entry goes on to the tests below and ends as an unknown fault.
    for (const auto& [name, fault] : sheetFaults) {
        if (rest[0] == name) {
            const std::optional<unsigned> sheet = ParseDecimal(rest[1], kMaxFaultSheet);
            // Sheets count from 1, so 0 could never match one. This number differs from the
            // position the "sheet" command takes: once ten sheets have been fed, "fault jam 12"
            // means the second one still to come, which "sheet 2 jam" would also address.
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
        scanner.Sense().SetBusyFor(*ms);
        return "ok";
    }
    if (rest[0] == "becoming-ready") {
        const std::optional<unsigned> ms = ParseDecimal(rest[1], kMaxBecomingReadyMs);
        if (!ms) {
            return "error bad time " + rest[1];
        }
        scanner.Sense().SetBecomingReadyFor(*ms);
        return "ok";
    }
    if (rest[0] == "status") {
        // "none" must be looked at before the hex parse, which would reject it. It removes the
        // forced word, whereas "status 0" forces a word whose value is 0.
        if (rest[1] == "none") {
            faults.ForceStatusWord(std::nullopt);
            return "ok";
        }
        unsigned word = 0;
        // The limit is the full 32 bits, so only a bad digit, an empty word or more than eight
        // digits can fail.
        if (!ParseHex(rest[1], 0xFFFFFFFF, &word)) {
            return "error bad status word " + rest[1];
        }
        faults.ForceStatusWord(word);
        return "ok";
    }
    return "error unknown fault " + rest[0];
}

// --- The hopper ---

std::string Load(sim::SimulatedScanner& scanner, std::istream& words) {
    // The words are read one by one here instead of through Rest, since the length is optional.
    // Nothing is loaded until the count, the sides and the length have all passed.
    std::string count;
    std::string sides;
    std::string length = "0";
    std::string extra;
    words >> count >> sides;
    // When the line ends early the read fails, and the default is put back explicitly so that it
    // does not depend on what a failed read leaves in the string.
    if (!(words >> length)) {
        length = "0";
    }
    // After a failed read of the length the stream stays failed, so this read fails too and a line
    // without a length is not taken for one with too many words.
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
    scanner.LoadSheets(*sheets, sides == "duplex", *pageLength);
    return "ok";
}

std::string Refill(sim::SimulatedScanner& scanner, std::istream& words) {
    if (!Rest(words).empty()) {
        return "error refill takes nothing";
    }
    // The hopper reports false when it has no earlier load to repeat. Only a successful refill
    // goes on to ask for drawing ahead, which has to be asked for here because the refill goes
    // straight to the hopper.
    if (!scanner.GetHopper().Refill()) {
        return "error nothing loaded yet";
    }
    scanner.Scan().DrawAhead();
    return "ok";
}

std::string Drawn(sim::SimulatedScanner& scanner, std::istream& words) {
    if (!Rest(words).empty()) {
        return "error drawn takes nothing";
    }
    // This blocks the caller of Handle until the drawing is done or kDrawnLimit has passed, so no
    // later line is answered in the meantime.
    return scanner.Scan().WaitDrawn(kDrawnLimit) ? "ok" : "error the sheets are not drawn yet";
}

// The sheets left in the hopper, or the commands of the name (the rest of the line) answered.
std::string Count(sim::SimulatedScanner& scanner, std::istream& words) {
    std::string name;
    // The rest of the line is taken whole because a command name may contain spaces, as in "count
    // TEST UNIT READY". Leading blanks are skipped, but trailing ones stay part of the name, and
    // the comparison below is exact and case-sensitive.
    std::getline(words >> std::ws, name);
    if (name.empty()) {
        return "count " + std::to_string(scanner.GetHopper().Count());
    }
    std::size_t count = 0;
    for (const std::string& answered : scanner.GetTranscript().CommandNames()) {
        count += answered == name ? 1 : 0;
    }
    return "count " + std::to_string(count);
}

// --- Scan conditions: per-sheet conditions, data pace, stalled reads, violations. ---

// One sheet condition word applied to a sheet; false when the word is not one.
bool ApplySheetCondition(const std::string& word, sim::Sheet& sheet) {
    const std::size_t equals = word.find('=');
    // Without an '=' the position is npos, and substr then returns the whole word.
    const std::string name = word.substr(0, equals);
    if (equals != std::string::npos) {
        unsigned value = 0;
        // The limit of 0xFFFF lets the control-sheet word be cast to a WORD without losing bits.
        // An empty value, as in "patch-front=", fails here.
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
        // A flag given a value, such as "blank-front=1", ends here as unknown; likewise
        // "control-front" without a value matches nothing in the list below.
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
        // "jam" and "cover-open" write the same field, so if both are given the later word on the
        // line wins.
        sheet.midPageStop = sim::MidPageStop::Jam;
    } else if (name == "cover-open") {
        sheet.midPageStop = sim::MidPageStop::CoverOpen;
    } else {
        return false;
    }
    return true;
}

constexpr unsigned kMaxStalledReads = 10000;
// About 2.8 hours in milliseconds. Rate borrows the same number as its limit, there in bytes per
// millisecond.
constexpr unsigned kMaxFeedDelay = 10000000;

// Checks everything first and changes the hopper last, so that an error leaves each sheet as it
// was. The order is range, then condition words, then the number of sheets waiting.
std::string SheetConditions(sim::SimulatedScanner& scanner, std::istream& words) {
    const std::vector<std::string> arguments = Rest(words);
    const std::string range = arguments.empty() ? std::string() : arguments[0];
    const std::size_t dash = range.find('-');
    // "2-4" has its dash at index 1 and gives first 2 and last 4; a plain "3" has no dash and
    // gives 3 for both.
    const std::optional<unsigned> first = ParseDecimal(range.substr(0, dash), kMaxLoadedSheets);
    const std::optional<unsigned> last =
        dash == std::string::npos ? first : ParseDecimal(range.substr(dash + 1), kMaxLoadedSheets);
    if (!first || !last || *first == 0 || *last < *first || arguments.size() < 2) {
        return "error sheet takes <k>[-<m>] <condition>...";
    }
    // A throwaway sheet on which the words are tried, so a bad third word is found before the
    // first two have reached a real sheet.
    sim::Sheet probe;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (!ApplySheetCondition(arguments[i], probe)) {
            return "error unknown sheet condition " + arguments[i];
        }
    }
    // Positions are relative to what is waiting now, so a sheet that has been fed no longer
    // counts.
    if (*last > scanner.GetHopper().Count()) {
        return "error the hopper holds fewer sheets";
    }
    for (unsigned k = *first; k <= *last; ++k) {
        // The command counts from 1 and the hopper's index from 0, hence k - 1: "2-4" changes
        // indexes 1 to 3. Flags are only ever set here, so a second "sheet" command adds to the
        // conditions of the first.
        scanner.GetHopper().Change(k - 1, [&](sim::Sheet& sheet) {
            for (std::size_t i = 1; i < arguments.size(); ++i) {
                ApplySheetCondition(arguments[i], sheet);
            }
        });
    }
    return "ok";
}

std::string Violations(sim::SimulatedScanner& scanner, std::istream&) {
    // One list serves both the count and the first text, so the two agree. Only the first
    // violation is quoted, to keep the answer to a single line.
    const std::vector<sim::Violation> violations = scanner.GetTranscript().Violations();
    return "violations " + std::to_string(violations.size()) +
           (violations.empty() ? "" : " " + violations.front().text);
}

// A command of one decimal number up to the limit, given to the setter.
std::string DecimalSetter(const char* command, unsigned limit, std::istream& words,
                          const std::function<void(unsigned)>& set) {
    // Exactly one word is accepted, and the setter runs only once it has parsed within the limit;
    // otherwise the error names the command and that same limit. The setter is called before this
    // returns, so the callers' lambdas may capture the scanner by reference.
    const std::vector<std::string> arguments = Rest(words);
    const std::optional<unsigned> value =
        arguments.size() == 1 ? ParseDecimal(arguments[0], limit) : std::nullopt;
    if (!value) {
        return "error " + std::string(command) + " takes one number up to " + std::to_string(limit);
    }
    set(*value);
    return "ok";
}

std::string Stall(sim::SimulatedScanner& scanner, std::istream& words) {
    return DecimalSetter("stall", kMaxStalledReads, words,
                         [&](unsigned n) { scanner.GetFaults().EmptyReads(n); });
}

std::string FeedDelay(sim::SimulatedScanner& scanner, std::istream& words) {
    return DecimalSetter("feed-delay", kMaxFeedDelay, words,
                         [&](unsigned n) { scanner.Scan().SetFeedDelay(n); });
}

std::string Rate(sim::SimulatedScanner& scanner, std::istream& words) {
    return DecimalSetter("rate", kMaxFeedDelay, words, [&](unsigned n) { scanner.Scan().SetArrivalRate(n); });
}

// --- The raw panel and the device's state (numbers in hex); nothing when the count is wrong ---

using Numbers = std::vector<unsigned>;
using Answer = std::optional<std::string>;

// The bytes are queued in the order they stand on the line. An empty list is answered with
// nothing, which Handle turns into its unknown-command error, while a value above 0xFF gets an
// error of its own.
Answer Key(sim::SimulatedScanner& scanner, const Numbers& values) {
    if (values.empty()) {
        return std::nullopt;
    }
    for (const unsigned value : values) {
        if (value > 0xFF) {
            return "error bad key data";
        }
        scanner.GetPanel().QueueKeyEvent(static_cast<BYTE>(value));
    }
    return "ok";
}

Answer PanelState(sim::SimulatedScanner& scanner, const Numbers& values) {
    // Handle lets numbers up to 0xFFFF through, so the byte range has to be checked here before
    // the cast would cut it off.
    if (values.size() != 1 || values[0] > 0xFF) {
        return std::nullopt;
    }
    scanner.GetPanel().SetPanelState(static_cast<BYTE>(values[0]));
    return "ok";
}

Answer FeedButtons(sim::SimulatedScanner& scanner, const Numbers& values) {
    if (values.size() != 2) {
        return std::nullopt;
    }
    scanner.GetPanel().SetFeedButtons(values[0] != 0, values[1] != 0);
    return "ok";
}

// The count arrives already parsed as hex, so "sheets 10" loads sixteen. Zero is accepted and
// loads nothing.
Answer BlankSheets(sim::SimulatedScanner& scanner, const Numbers& values) {
    if (values.size() != 1 || values[0] > kMaxSheets) {
        return std::nullopt;
    }
    for (unsigned i = 0; i < values[0]; ++i) {
        scanner.GetHopper().Load(sim::MakeSheet(sim::Bytes(16, 0xFF)));
    }
    return "ok";
}

Answer Cover(sim::SimulatedScanner& scanner, const Numbers& values) {
    if (values.size() != 1) {
        return std::nullopt;
    }
    scanner.Sense().SetCoverOpen(values[0] != 0);
    return "ok";
}

// The queries take no number.
template <std::string (*Query)(sim::SimulatedScanner&)>
Answer NoNumbers(sim::SimulatedScanner& scanner, const Numbers& values) {
    // Query is a template argument, so each query becomes a plain function with the signature the
    // table's onNumbers needs. A stray number yields nothing and hence the unknown-command error.
    if (!values.empty()) {
        return std::nullopt;
    }
    return Query(scanner);
}

// Only the latest write is answered, in hex; the emptiness test must come first, as back() on an
// empty vector is undefined.
std::string Indicator(sim::SimulatedScanner& scanner) {
    const std::vector<BYTE> writes = scanner.GetPanel().IndicatorWrites();
    return writes.empty() ? "indicator none" : "indicator " + Hex(writes.back());
}

std::string Colors(sim::SimulatedScanner& scanner) {
    const auto colors = scanner.GetPanel().Colors();
    return colors ? "colors " + Hex(colors->first) + " " + Hex(colors->second) : "colors none";
}

std::string Image(sim::SimulatedScanner& scanner) {
    const auto image = scanner.GetPanel().LcdImage();
    if (!image) {
        return "image none";
    }
    // The sum wraps modulo 2 to the power of the width of unsigned, and it ignores order: the same
    // bytes rearranged give the same answer. The bytes 10 and FF answer "image 2 10F", with the
    // size in decimal and the sum in hex.
    unsigned sum = 0;
    for (const BYTE byte : *image) {
        sum += byte;
    }
    return "image " + std::to_string(image->size()) + " " + Hex(sum);
}

std::string Asleep(sim::SimulatedScanner& scanner) {
    return std::string("asleep ") + (scanner.GetCounters().Asleep() ? "1" : "0");
}

std::string Timers(sim::SimulatedScanner& scanner) {
    const sim::Counters& counters = scanner.GetCounters();
    return "timers " + std::to_string(counters.SleepTime()) + " " + std::to_string(counters.OffTime());
}

// Both resets come before both thresholds, and all are in decimal although the numbers of this
// command group are read in hex. A test reads them by position, so the order is part of the
// answer's format.
std::string CountersOf(sim::SimulatedScanner& scanner) {
    const sim::Counters& counters = scanner.GetCounters();
    return "counters " + std::to_string(counters.CleaningResets()) + " " +
           std::to_string(counters.ReplacementResets()) + " " + std::to_string(counters.CleaningThreshold()) +
           " " + std::to_string(counters.ReplacementThreshold());
}

// --- The command table ---

// A command takes either the words of its line or its numbers in hex; its help is its synopsis
// and what it does.
struct Command {
    const char* name;
    // Exactly one of the two handlers is set in each entry. Handle tests only this one for null
    // and otherwise calls onNumbers, so an entry with neither would call through a null pointer.
    std::string (*onWords)(sim::SimulatedScanner&, std::istream&);
    Answer (*onNumbers)(sim::SimulatedScanner&, const Numbers&);
    const char* synopsis;
    const char* help;
};

// The order here is the order of the help text. Names must be unique, because Handle's search runs
// through the whole table and the last match would win.
constexpr Command kCommands[] = {
    // Loading the hopper with generated sheets (numbers in decimal).
    {"load", Load, nullptr, "load <n> simplex|duplex [<length>]",
     "n sheets numbered 1 to n, pages of length 1/1200 inch "
     "(none or 0: as long as the scan window); a simplex sheet's back is blank"},
    {"refill", Refill, nullptr, "refill", "the last load again (sheets 1 to n once more)"},
    {"drawn", Drawn, nullptr, "drawn", "'ok' once the next sheet's sides are drawn ahead (30 s at most)"},
    {"count", Count, nullptr, "count [<command name>]",
     "'count <n>': the sheets left in the hopper, or how many commands of that name the device "
     "has answered"},
    // The raw panel and the device's state (numbers in hex).
    {"key", nullptr, Key, "key <data>...", "queue key-data bytes (hex)"},
    {"panel", nullptr, PanelState, "panel <state>", "the panel state byte (hex)"},
    {"feed-buttons", nullptr, FeedButtons, "feed-buttons <i> <s>", "the two feed-status keys (hex)"},
    {"sheets", nullptr, BlankSheets, "sheets <n>",
     "load n (hex) blank sheets (explicit 16-byte white images)"},
    {"cover", nullptr, Cover, "cover <0|1>", "the cover open or closed"},
    {"indicator", nullptr, NoNumbers<Indicator>, "indicator",
     "'indicator <last byte written>' or 'indicator none'"},
    {"colors", nullptr, NoNumbers<Colors>, "colors", "'colors <background> <text>' or 'colors none'"},
    {"image", nullptr, NoNumbers<Image>, "image", "'image <size> <sum of the bytes>' or 'image none'"},
    {"asleep", nullptr, NoNumbers<Asleep>, "asleep", "'asleep <0|1>'"},
    {"timers", nullptr, NoNumbers<Timers>, "timers",
     "'timers <sleep> <off>': the power timers as the device holds them, in its own coding "
     "(decimal; see --off)"},
    {"counters", nullptr, NoNumbers<CountersOf>, "counters",
     "'counters <cleaning resets> <replacement resets> <cleaning> <replacement>'"},
    // Conditions of a scan (numbers in decimal unless named hex).
    {"sheet", SheetConditions, nullptr, "sheet <k>[-<m>] <condition>...",
     "the k-th (to m-th) sheet waiting in the hopper (1: the next to feed) gets the conditions: "
     "blank-front, blank-back (blank sides), second-front, second-back (automatic colour delivers "
     "the second window), double-feed, folded-corner, jam, cover-open (the scan stops halfway "
     "through the front), control-front=<hex>, control-back=<hex> (the control-sheet word), "
     "patch-front=<hex>, patch-back=<hex>"},
    {"stall", Stall, nullptr, "stall <n>", "the next n image reads find nothing although data is reported"},
    {"feed-delay", FeedDelay, nullptr, "feed-delay <ms>",
     "platform time from a feed to the sheet's first data"},
    {"rate", Rate, nullptr, "rate <bytes per ms>", "data arrives at this rate (0: all at once)"},
    {"violations", Violations, nullptr, "violations",
     "'violations <n> [<first>]': the protocol violations recorded"},
    // Buttons, sensors and faults (numbers in decimal).
    {"press", Press, nullptr, "press simplex|duplex [long] [F<n>]",
     "one press of the panel's key with the feed mode (and function n, 1 to 9) shown: short "
     "(pressed and let go) or long; products with a function display only"},
    {"sensor", Sensor, nullptr, "sensor cover|imprinter-door <0|1>",
     "the cover or the imprinter door open (1) or closed"},
    {"fault", Fault, nullptr, "fault <kind> ...",
     "jam|skew|double-feed|cover-open <sheet>: when the sheet with that number (counted since the "
     "device was made, from 1) is fed; busy <ms>: every command answers BUSY for that much platform "
     "time; becoming-ready <ms>: TEST UNIT READY and the commands of a scan answer NOT READY, becoming "
     "ready, for that much platform time (0: ready at once); status <hex>|none: a forced scanner status "
     "word, or none; clear: no fault armed any more"},
};

} // namespace

std::string ControlChannel::Handle(const std::string& line) {
    // The stream is handed on after the command name has been taken from it, so a handler sees
    // only the arguments.
    std::istringstream words(line);
    std::string command;
    words >> command;
    const Command* pFound = nullptr;
    for (const Command& entry : kCommands) {
        if (command == entry.name) {
            pFound = &entry;
        }
    }
    // Word commands leave here with the rest of the line unparsed; the hex loop below would reject
    // words such as "simplex".
    if (pFound != nullptr && pFound->onWords != nullptr) {
        return pFound->onWords(m_scanner, words);
    }
    // Any other line is read as numbers in hex, so that a bad one is named before the command.
    Numbers values;
    for (std::string word; words >> word;) {
        unsigned value = 0;
        // Runs even for a name that was not found: "foo xyz" answers "bad number xyz" and "foo 12"
        // answers "unknown command foo". An empty line has no numbers and ends as an unknown
        // command with an empty name.
        if (!ParseHex(word, 0xFFFF, &value)) {
            return "error bad number " + word;
        }
        values.push_back(value);
    }
    if (pFound != nullptr) {
        // Nothing returned means the handler refused the count or range of its numbers, and the
        // line falls through to the same answer as an unknown name. "cover" without a number
        // therefore answers "error unknown command cover".
        if (Answer answer = pFound->onNumbers(m_scanner, values)) {
            return *answer;
        }
    }
    return "error unknown command " + command;
}

// Built from the table at each call, so a new entry shows up without further work. Texts are
// wrapped word by word between column 29 and column 100.
std::string ControlChannel::Help() {
    constexpr std::size_t kIndent = 2;
    constexpr std::size_t kColumn = 29; // where the texts start, as in the options above
    constexpr std::size_t kWidth = 100;
    std::string text;
    for (const Command& entry : kCommands) {
        std::string line = std::string(kIndent, ' ') + entry.synopsis;
        // A synopsis of up to 26 characters, 28 with its indent, leaves at least one blank before
        // the text and shares its line. A longer one gets a line of its own, and the text starts
        // on the next.
        if (line.size() + 1 > kColumn) {
            text += line + "\n";
            line.clear();
        }
        // Pads a short synopsis to the text column, or turns the line just cleared into 29 blanks,
        // so both cases continue alike.
        line.resize(kColumn, ' ');
        std::istringstream words(entry.help);
        std::size_t wordsOnLine = 0;
        for (std::string word; words >> word; ++wordsOnLine) {
            // The 1 is the blank between words. The first word on a line is placed without this
            // test, so a word too long for the width would overrun it and not produce empty lines
            // without end.
            if (wordsOnLine > 0 && line.size() + 1 + word.size() > kWidth) {
                text += line + "\n";
                line.assign(kColumn, ' ');
                // Back to 0 so that the word carried over gets no leading blank; the loop's own
                // increment then counts it as the first on the new line.
                wordsOnLine = 0;
            }
            line += (wordsOnLine > 0 ? " " : "") + word;
        }
        text += line + "\n";
    }
    return text;
}

} // namespace scannersim
