// The command line of scannersim:
//     --pid 01B3 [--instance <id>] [--model <text>] [--revision <4 chars>] [--serial <text>]
//     [--sleep <minutes>] [--off <code>] [--firmware-after <4 chars>] [--refuse-chunk <n>]
//     [--power-event] [--installer <program> [--driver-key <NNNN>]]
//     [--sheets <n> [--duplex] [--page-length <1/1200 inch>]] [--feed-delay <ms>] [--rate <bytes/ms>]
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/winapi/types.h"

namespace scannersim {

struct SimulatorOptions {
    WORD productId = 0;
    // The last part of the USB instance ID, as Windows makes it for a port: "5&1A2B3C4&0&1".
    std::u16string instance = u"SIM0001";
    // Who the device says it is: the model text of its INQUIRY product id, its firmware revision
    // (also its version record's firmware version) and its serial number; empty keeps the
    // product's own.
    std::string model;
    std::string revision;
    std::string serial;
    // The device's power timers as it holds them before any host writes them: the sleep time in
    // minutes, the off time in the device's own coding (below).
    std::optional<WORD> sleepMinutes;
    std::optional<WORD> offMinutes;
    // The firmware version the device runs after a download's end command (empty: unchanged), and
    // the 0-based number of a firmware chunk it refuses.
    std::string firmwareAfter;
    std::optional<WORD> refusedChunk;
    // Creates the scanner-power event, set while the device is plugged in, as the HAL service does.
    bool powerEvent = false;
    // The installer stand-in to run for the plugged device, and the driver key it writes.
    std::string installer;
    std::u16string driverKey = u"0000";
    // Generated sheets in the hopper at start (sim::Hopper::LoadGenerated): how many, simplex or
    // duplex, and their page length (0: as long as the window).
    unsigned sheets = 0;
    bool duplex = false;
    DWORD pageLength = 0;
    // The scan's pace from the start, as the control channel's feed-delay and rate set it: the
    // time from a feed to the sheet's first data, and the bytes a millisecond each side's data
    // arrive at (0: all at once, the default).
    DWORD feedDelay = 0;
    DWORD arrivalRate = 0;
};

// The largest feed delay (ms) and arrival rate (bytes/ms) the options take.
constexpr unsigned kMaxPaceValue = 10000000;

// The device's own coding of its power-off time, which --off gives as it stands: the driver reads
// 0 as never, 31 to 59 as one minute less (it writes 30 to 59 minutes one higher), any other value
// but 30 as those minutes. 30 means "not set": the driver replaces it at its first read and
// writes the replacement to the device: 0 in North America (also when the region cannot be read;
// the platform takes the region from the registry's Nls\Geo "Nation" value, else from the
// territory of LC_ALL or LANG), else 240 when the firmware revision is above 1.02 (1.10 for
// products 01C2 and 01C7), else it stays 30.

// The most generated sheets one load puts in the hopper, and the longest page (1/1200 inch: 100
// inches, beyond the longest document the scanner feeds).
constexpr unsigned kMaxLoadedSheets = 10000;
constexpr DWORD kMaxPageLength = 120000;

// A decimal number of at most limit (digits only); nothing when the text is not one.
std::optional<unsigned> ParseDecimal(const std::string& text, unsigned limit);

// Nothing, with a one-line reason, for arguments that are missing, unknown or malformed. The
// product id is four hexadecimal digits; the instance takes letters, digits and "&_.-" only, since
// it becomes part of a device path whose parts "#" and "\" separate; the identity texts are
// printable ASCII (the model up to 16 characters, the revision and the firmware after a download
// exactly 4, the serial up to 16); a refused chunk's number is at most 65535; --sheets takes 1 to
// kMaxLoadedSheets, --page-length up to kMaxPageLength, and both of --duplex and --page-length go
// with --sheets.
std::optional<SimulatorOptions> ParseSimulatorOptions(const std::vector<std::string>& arguments,
                                                      std::string* error);

} // namespace scannersim
