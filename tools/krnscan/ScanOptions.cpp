#include "tools/krnscan/ScanOptions.h"

#include <charconv>
#include <map>
#include <set>

namespace krnscan {
namespace {

constexpr unsigned kMaxSheets = 500;
constexpr unsigned kMaxPageLength = 100000;
constexpr unsigned kMaxResolution = 1200;
constexpr std::size_t kMaxSimCommands = 1000;

bool ParseNumber(const std::string& text, unsigned limit, unsigned* value) {
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, *value);
    return !text.empty() && failure == std::errc() && stop == end && *value <= limit;
}

template <class T>
bool ParseChoice(const std::string& text, const std::map<std::string, T>& choices, T* value) {
    const auto found = choices.find(text);
    if (found == choices.end()) {
        return false;
    }
    *value = found->second;
    return true;
}

} // namespace

const char* UsageText() {
    return "usage: krnscan [--device PATH | --simulate [--sheets N] [--page-length MILS] [--sim-fast]\n"
           "                                       [--sim-command CMD]...] [--list] [--direct]\n"
           "               [--settings FILE] [--source front|back|duplex] [--mode mono|gray|color]\n"
           "               [--resolution DPI] [--jpeg] [--format png|pnm] [--output DIR]\n"
           "exit codes: 0 done, 1 failed or stopped by the scanner, 2 bad command line,\n"
           "            3 done with a sheet the scanner flagged, 130/143 stopped by Ctrl-C/SIGTERM\n";
}

std::optional<ScanOptions> ParseScanOptions(const std::vector<std::string>& arguments, std::string* error) {
    static const std::map<std::string, SideSource> sources = {
        {"front", SideSource::Front}, {"back", SideSource::Back}, {"duplex", SideSource::Duplex}};
    static const std::map<std::string, ColourMode> modes = {{"mono", ColourMode::Mono},
                                                            {"gray", ColourMode::Gray},
                                                            {"grey", ColourMode::Gray},
                                                            {"color", ColourMode::Color},
                                                            {"colour", ColourMode::Color}};
    static const std::map<std::string, FileFormat> formats = {{"png", FileFormat::Png},
                                                              {"pnm", FileFormat::Pnm}};

    ScanOptions options;
    bool sheetOptions = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        options.given.insert(name);
        if (name == "--simulate" || name == "--list" || name == "--direct" || name == "--jpeg" ||
            name == "--sim-fast" || name == "--help" || name == "-h") {
            options.simulate |= name == "--simulate";
            options.simFast |= name == "--sim-fast";
            options.list |= name == "--list";
            options.direct |= name == "--direct";
            options.jpeg |= name == "--jpeg";
            options.help |= name == "--help" || name == "-h";
            continue;
        }
        static const std::set<std::string> valued = {
            "--device",     "--sheets", "--page-length", "--source",   "--mode",
            "--resolution", "--format", "--output",      "--settings", "--sim-command"};
        if (valued.count(name) == 0) {
            *error = (name.rfind("--", 0) == 0 ? "unknown option \"" : "unknown argument \"") + name + "\"";
            return std::nullopt;
        }
        if (i + 1 >= arguments.size()) {
            *error = name + " needs a value";
            return std::nullopt;
        }
        const std::string& value = arguments[++i];
        bool good = true;
        if (name == "--device") {
            good = !value.empty();
            options.device = value;
        } else if (name == "--sheets") {
            good = ParseNumber(value, kMaxSheets, &options.sheets);
            sheetOptions = true;
        } else if (name == "--page-length") {
            good = ParseNumber(value, kMaxPageLength, &options.pageLength) && options.pageLength > 0;
            sheetOptions = true;
        } else if (name == "--source") {
            good = ParseChoice(value, sources, &options.source);
        } else if (name == "--mode") {
            good = ParseChoice(value, modes, &options.mode);
        } else if (name == "--resolution") {
            good = ParseNumber(value, kMaxResolution, &options.resolution) && options.resolution > 0;
        } else if (name == "--settings") {
            good = !value.empty();
            options.settingsFile = value;
        } else if (name == "--sim-command") {
            good = !value.empty() && value.find_first_of("\r\n") == std::string::npos &&
                   options.simCommands.size() < kMaxSimCommands;
            options.simCommands.push_back(value);
            sheetOptions = true;
        } else if (name == "--format") {
            good = ParseChoice(value, formats, &options.format);
        } else {
            good = !value.empty();
            options.output = value;
        }
        if (!good) {
            *error = "bad value \"" + value + "\" for " + name;
            return std::nullopt;
        }
    }
    if (options.simulate && !options.device.empty()) {
        *error = "--device and --simulate do not go together";
        return std::nullopt;
    }
    if ((sheetOptions || options.simFast) && !options.simulate) {
        *error = "--sheets, --page-length, --sim-fast and --sim-command need --simulate";
        return std::nullopt;
    }
    return options;
}

} // namespace krnscan
