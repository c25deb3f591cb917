// The command line of krnscan, in the manner of the scanner tools people use on Linux; its
// options and what each does are listed once, in ScanOptions.cpp (krnscan --help prints them).
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace krnscan {

enum class SideSource { Front, Back, Duplex };
enum class ColourMode { Mono, Gray, Color };
enum class FileFormat { Png, Pnm };

struct ScanOptions {
    // Empty: the first scanner of the driver's list.
    std::string device;
    // Plug a simulated scanner into a prefix of the program's own, its hopper loaded with this
    // many duplex sheets of this length (1/1000 inch; 0: the simulator's own).
    bool simulate = false;
    unsigned sheets = 3;
    unsigned pageLength = 0;
    // The simulator at its instant pace instead of a real scanner's, and the commands for its
    // control channel (sheet conditions, another pace), sent before the job in order.
    bool simFast = false;
    std::vector<std::string> simCommands;
    // Only list the scanners.
    bool list = false;
    // Drive scanlld.dll in this process instead of going through the in-process HAL and the HAL
    // service.
    bool direct = false;
    SideSource source = SideSource::Duplex;
    ColourMode mode = ColourMode::Color;
    // 0: the driver's current resolution.
    unsigned resolution = 0;
    bool jpeg = false;
    FileFormat format = FileFormat::Png;
    std::string output = ".";
    // A current-settings document in the driver's own format, sent in place of the scanner's
    // supported settings; the options given beside it are applied on top.
    std::string settingsFile;
    // That file's document, read and checked before anything starts (RunScanProgram).
    std::u16string settingsDocument;
    // The options the command line gave ("--mode", ...), so that a settings file keeps the rest.
    std::set<std::string> given;
    bool help = false;
};

// Nothing, with a one-line reason, for an unknown option, a missing or malformed value, or options
// that do not go together.
std::optional<ScanOptions> ParseScanOptions(const std::vector<std::string>& arguments, std::string* error);

// The usage line, which a bad command line is answered with.
const char* UsageText();
// The usage line, then every option with its values and its default, then the exit codes.
std::string HelpText();

} // namespace krnscan
