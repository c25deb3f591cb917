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
