// The table of krnscan's options with their help, the usage and help texts made from it, and
// ParseScanOptions: each value checked against its range or choices, the options that need --simulate, and a
// page length the scanner takes.
#include "tools/krnscan/ScanOptions.h"

#include <charconv>
#include <limits>
#include <map>
#include <set>

#include "tools/krnscan/DriverDocuments.h"
#include "tools/krnscan/PrintableText.h"

namespace krnscan {
namespace {

// Turns the command line into a ScanOptions or a one-line error, and builds the help text from the
// same option table. Each argument is looked up in kOptions, whose value field decides whether the
// next argument is consumed with it; the value is then checked against its range or choices. Rules
// between options wait until the loop has seen the whole line, so the order of the options does
// not matter to them. The first problem found ends the parse.
constexpr unsigned kMaxSheets = 500;
constexpr unsigned kMaxPageLength = 100000;
constexpr unsigned kMaxResolution = 1200;
// This limit and the three above are repeated as plain digits in the help texts of kOptions, so a
// change here needs the same change there.
constexpr std::size_t kMaxSimCommands = 1000;

// Accepts decimal digits alone: from_chars takes no blank or sign for an unsigned, reports
// overflow as a failure, and must stop at the very end, so "300" passes and "300dpi" does not.
// Zero passes; a caller that cannot use it has to check for itself. *value may already be
// overwritten when the answer is false.
bool ParseNumber(const std::string& text, unsigned limit, unsigned* value) {
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, *value);
    return !text.empty() && failure == std::errc() && stop == end && *value <= limit;
}

// The match is exact and case-sensitive, so "Gray" is refused where "gray" passes. *value keeps
// what it held when nothing matches.
template <class T>
bool ParseChoice(const std::string& text, const std::map<std::string, T>& choices, T* value) {
    const auto found = choices.find(text);
    if (found == choices.end()) {
        return false;
    }
    *value = found->second;
    return true;
}

// Every option, its value's name (nullptr for a flag) and what it does, with its values and its
// default: the parser's list of options and the help text both come from here.
struct OptionEntry {
    const char* name;
    const char* value;
    const char* help;
    const char* shortName = nullptr;
};

// The order here is the order of the help text. An entry alone only makes the name known:
// ParseScanOptions also needs a line or branch that stores it, and UsageText has to name it by
// hand. A line break inside a help text is indented by HelpText, so the strings carry no
// indentation of their own.
constexpr OptionEntry kOptions[] = {
    {"--device", "PATH",
     "scan with the scanner of this device interface path\n"
     "(as --list prints it); default: the first installed\n"
     "scanner whose driver key names a HAL service (with\n"
     "--direct: the first scanner of the driver's list)"},
    {"--simulate", nullptr,
     "plug a simulated scanner into a prefix of the\n"
     "program's own, install the stack for it there and scan\n"
     "with it; the prefix is removed at the end"},
    {"--sheets", "N",
     "with --simulate: duplex sheets in the hopper, 0 to 500\n"
     "[3]"},
    {"--page-length", "MILS",
     "with --simulate: the sheets' length in 1/1000 inch,\n"
     "from the shortest sheet the scanner takes to 100000\n"
     "[as long as the scan window]"},
    {"--sim-fast", nullptr,
     "with --simulate: the simulator's instant pace [a real\n"
     "scanner's pace: a sheet's data some 0.7 s after its\n"
     "feed, each side's at 15 MB/s]"},
    {"--sim-command", "CMD",
     "with --simulate: send CMD to the simulator's control\n"
     "channel before the job, e.g. \"sheet 2 jam\" or \"rate\n"
     "300\"; repeatable, up to 1000, no control characters\n"
     "(scannersim --help lists them)"},
    {"--list", nullptr,
     "list the installed scanners (path and name), then the\n"
     "plugged ones without a HAL service, and exit; with\n"
     "--direct the driver's scanners; exit 1 when there is\n"
     "none"},
    {"--direct", nullptr,
     "drive scanlld.dll in this process through its Control\n"
     "and Read instead of the in-process HAL and the HAL\n"
     "service (reaches only a simulated scanner)"},
    {"--settings", "FILE",
     "send this current-settings document (the driver's own\n"
     "format: UTF-8 or UTF-16, at most 1 MiB) in place of\n"
     "the scanner's own settings; the options given beside\n"
     "it apply on top [the scanner's own settings]"},
    {"--source", "front|back|duplex", "the sides scanned [duplex]"},
    {"--mode", "mono|gray|color", "the colour mode (also grey, colour) [color]"},
    {"--resolution", "DPI", "the resolution, 1 to 1200 [the driver's current one]"},
    {"--jpeg", nullptr,
     "keep the scanner's JPEG streams as .jpg files [off:\n"
     "raw sides]"},
    {"--format", "png|pnm",
     "the files of raw sides: PNG, or PBM/PGM/PPM by mode\n"
     "[png]"},
    {"--output", "DIR",
     "the folder the sides are written into [the current\n"
     "folder]"},
    {"--help", nullptr, "print this help and exit", "-h"},
};

// Where an option's description starts in the help text.
constexpr std::size_t kHelpColumn = 26;

// The whole name must match; there are no abbreviations and no "--name=value" form. The pointer
// leads into the constant table and stays valid for the whole run.
const OptionEntry* FindOption(const std::string& name) {
    for (const OptionEntry& entry : kOptions) {
        if (name == entry.name || (entry.shortName != nullptr && name == entry.shortName)) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

// A fixed text, not built from kOptions, so an option added to the table does not appear here by
// itself.
const char* UsageText() {
    return "usage: krnscan [--device PATH | --simulate [--sheets N] [--page-length MILS]\n"
           "                 [--sim-fast] [--sim-command CMD]...] [--list] [--direct]\n"
           "               [--settings FILE] [--source front|back|duplex]\n"
           "               [--mode mono|gray|color] [--resolution DPI] [--jpeg]\n"
           "               [--format png|pnm] [--output DIR]\n";
}

std::string HelpText() {
    std::string text = UsageText();
    text += "\n"
            "Scans the whole hopper of a scanner into image files, one a side\n"
            "(sheet-NNN-front, sheet-NNN-back), through the in-process HAL and the\n"
            "scanner's HAL service, in the prefix KRN_PREFIX names (default ~/.krn-prefix).\n"
            "\n"
            "Options:\n";
    for (const OptionEntry& entry : kOptions) {
        std::string head = "  ";
        if (entry.shortName != nullptr) {
            head += std::string(entry.shortName) + ", ";
        }
        head += entry.name;
        if (entry.value != nullptr) {
            head += std::string(" ") + entry.value;
        }
        text += head;
        // A head that fits is padded to the column: "  --sheets N" has 12 characters and gets 14
        // blanks. One of 26 or more, such as "  --source front|back|duplex" with 28, has its
        // description start on the next line instead.
        text += head.size() < kHelpColumn ? std::string(kHelpColumn - head.size(), ' ')
                                          : "\n" + std::string(kHelpColumn, ' ');
        for (const char* c = entry.help; *c != '\0'; ++c) {
            text += *c;
            // Continuation lines of a description start in the same column as its first.
            if (*c == '\n') {
                text += std::string(kHelpColumn, ' ');
            }
        }
        text += "\n";
    }
    text += "\n"
            "Exit codes: 0 done, 1 failed or stopped by the scanner (also: --list found\n"
            "no scanner, a settings file or temporary folder that cannot be used), 2 a\n"
            "bad command line (also: a value out of range), 3 done with a sheet the\n"
            "scanner flagged (a waited double feed, a folded corner), 130/143 stopped by\n"
            "Ctrl-C/SIGTERM.\n";
    return text;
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
    // Set by the valued options that make sense only with --simulate; --sim-fast has its own flag
    // in the options, and both are checked after the loop.
    bool sheetOptions = false;
    std::string pageLengthText;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        // Names are recorded as typed, so -h and --help are different entries. Values never get in
        // here, because the index steps over them below.
        options.given.insert(name);
        const OptionEntry* entry = FindOption(name);
        if (entry == nullptr) {
            *error = (name.rfind("--", 0) == 0 ? "unknown option \"" : "unknown argument \"") +
                     Printable(name) + "\"";
            return std::nullopt;
        }
        // A flag takes no value. The |= keeps what earlier arguments set, since each comparison is
        // false for every other flag.
        if (entry->value == nullptr) {
            options.simulate |= name == "--simulate";
            options.simFast |= name == "--sim-fast";
            options.list |= name == "--list";
            options.direct |= name == "--direct";
            options.jpeg |= name == "--jpeg";
            options.help |= name == "--help" || name == "-h";
            continue;
        }
        // Only a missing argument is caught here; whatever follows is taken as the value, even
        // when it begins with dashes.
        if (i + 1 >= arguments.size()) {
            *error = name + " needs a value";
            return std::nullopt;
        }
        // Moves the index on, so that the loop does not read the value as an option. When an
        // option with a single value is repeated, the last one stands.
        const std::string& value = arguments[++i];
        bool good = true;
        if (name == "--device") {
            good = !value.empty();
            options.device = value;
        } else if (name == "--sheets") {
            good = ParseNumber(value, kMaxSheets, &options.sheets);
            sheetOptions = true;
        } else if (name == "--page-length") {
            // Its range is checked once the scanner's shortest sheet is known, below.
            good = ParseNumber(value, std::numeric_limits<unsigned>::max(), &options.pageLength);
            // Kept as typed for the range error after the loop. It needs no Printable there,
            // because only a text of plain digits gets that far.
            pageLengthText = value;
            sheetOptions = true;
        } else if (name == "--source") {
            good = ParseChoice(value, sources, &options.source);
        } else if (name == "--mode") {
            good = ParseChoice(value, modes, &options.mode);
        } else if (name == "--resolution") {
            // ParseNumber lets 0 through, so it is refused here; leaving the option out is the way
            // to keep the driver's current resolution.
            good = ParseNumber(value, kMaxResolution, &options.resolution) && options.resolution > 0;
        } else if (name == "--settings") {
            good = !value.empty();
            options.settingsFile = value;
        } else if (name == "--sim-command") {
            // One line a command: a control character would split it or hide in the error line.
            if (HasControlCharacter(value)) {
                *error = "bad value \"" + Printable(value) +
                         "\" for --sim-command: a command is one line, "
                         "without control characters";
                return std::nullopt;
            }
            // The count is taken before this command is added: with 999 stored the 1000th still
            // passes, and the next is refused.
            good = !value.empty() && options.simCommands.size() < kMaxSimCommands;
            options.simCommands.push_back(value);
            sheetOptions = true;
        } else if (name == "--format") {
            good = ParseChoice(value, formats, &options.format);
        } else {
            // Every other option with a value has its branch above, so this is --output. A new one
            // needs a branch before this point, or its value would become the output folder.
            good = !value.empty();
            options.output = value;
        }
        // The common end for a value its branch found bad. Printable keeps the message on one line
        // whatever was typed.
        if (!good) {
            *error = "bad value \"" + Printable(value) + "\" for " + name;
            return std::nullopt;
        }
    }
    // A non-empty device means the option was given, because an empty value has already been
    // refused.
    if (options.simulate && !options.device.empty()) {
        *error = "--device and --simulate do not go together";
        return std::nullopt;
    }
    if ((sheetOptions || options.simFast) && !options.simulate) {
        *error = "--sheets, --page-length, --sim-fast and --sim-command need --simulate";
        return std::nullopt;
    }
    // Asked of the names given rather than of the number, so that a typed 0 is checked too. The
    // shortest sheet is looked up only when needed, and by now --simulate is known to be set.
    if (options.given.count("--page-length") != 0) {
        // A sheet shorter than the scanner takes would never be delivered: the job would wait out
        // the service's bound and fail.
        const std::optional<unsigned> shortest = ShortestSheet(error);
        if (!shortest) {
            return std::nullopt;
        }
        // Both ends are allowed: 100000 passes and 100001 is refused.
        if (options.pageLength < *shortest || options.pageLength > kMaxPageLength) {
            *error = "bad value \"" + pageLengthText + "\" for --page-length: the scanner takes sheets of " +
                     std::to_string(*shortest) + " to " + std::to_string(kMaxPageLength) + " (1/1000 inch)";
            return std::nullopt;
        }
    }
    return options;
}

} // namespace krnscan
