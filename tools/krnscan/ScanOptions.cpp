#include "tools/krnscan/ScanOptions.h"

#include <charconv>
#include <map>
#include <set>

namespace krnscan {
namespace {

constexpr unsigned kMaxSheets = 500;
constexpr unsigned kMaxPageLength = 100000;
constexpr unsigned kMaxResolution = 1200;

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
    return "usage: krnscan [--device PATH | --simulate [--sheets N] [--page-length MILS]] [--list] "
           "[--direct]\n"
           "               [--source front|back|duplex] [--mode mono|gray|color] [--resolution DPI]\n"
           "               [--jpeg] [--format png|pnm] [--output DIR]\n";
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
        if (name == "--simulate" || name == "--list" || name == "--direct" || name == "--jpeg" ||
            name == "--help" || name == "-h") {
            options.simulate |= name == "--simulate";
            options.list |= name == "--list";
            options.direct |= name == "--direct";
            options.jpeg |= name == "--jpeg";
            options.help |= name == "--help" || name == "-h";
            continue;
        }
        static const std::set<std::string> valued = {"--device", "--sheets",     "--page-length", "--source",
                                                     "--mode",   "--resolution", "--format",      "--output"};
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
    if (sheetOptions && !options.simulate) {
        *error = "--sheets and --page-length need --simulate";
        return std::nullopt;
    }
    return options;
}

} // namespace krnscan
