// ParseSimulatorOptions: each option's value checked and taken, and the product id it needs.
#include "sim/program/SimulatorOptions.h"

#include <algorithm>
#include <cctype>

#include "platform/text/text_helpers.h"
#include "platform/text/unicode.h"

namespace scannersim {
namespace {

// Turns the argument vector into a SimulatorOptions in one pass from left to right.
// ParseSimulatorOptions sets the two flags itself, checks other names against its table and hands
// name and value to TakeValue, which checks the value with the small parsers here and stores it.
// The first argument that does not fit ends the pass with its reason in *error and no options.
// Rules that join several options wait until after the loop, since options may come in any order.
// A value given twice keeps the later one.
constexpr std::size_t kLongestInstance = 64;
// Bounds both the model and the serial; TakeValue's refusal text spells the number out, so the two
// change together.
constexpr std::size_t kIdentityFieldLength = 16;
constexpr std::size_t kRevisionLength = 4;
// The largest WORD, so ParseMinutes can narrow its result without losing bits.
constexpr unsigned kLongestMinutes = 0xFFFF;

// Exactly four digits are required, so the value always fits a WORD. "01B3" runs through 0, 1, 27
// and 435, which is 0x01B3.
std::optional<WORD> ParseProductId(const std::string& text) {
    if (text.size() != 4) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (char c : text) {
        const int digit = platform::HexDigitValue(static_cast<char16_t>(c));
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<WORD>(value);
}

std::optional<WORD> ParseMinutes(const std::string& text) {
    const std::optional<unsigned> value = ParseDecimal(text, kLongestMinutes);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<WORD>(*value);
}

bool IsInstanceText(const std::string& text) {
    if (text.empty() || text.size() > kLongestInstance) {
        return false;
    }
    for (char c : text) {
        // std::isalnum is undefined for negative values other than EOF, hence the cast of a
        // possibly signed char.
        const bool allowed =
            std::isalnum(static_cast<unsigned char>(c)) || c == '&' || c == '_' || c == '.' || c == '-';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

// Both bounds are inclusive; passing the same number twice demands an exact length. Bytes above
// 0x7E fail whether char is signed (negative, so below 0x20) or unsigned.
bool IsPrintableText(const std::string& text, std::size_t shortest, std::size_t longest) {
    if (text.size() < shortest || text.size() > longest) {
        return false;
    }
    for (char c : text) {
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

// The key stays text rather than becoming a number, so leading zeros as in "0007" survive.
bool IsDriverKeyName(const std::string& text) {
    if (text.size() != 4) {
        return false;
    }
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// Takes one option's value; false with the reason when it does not fit.
bool TakeValue(SimulatorOptions& options, const std::string& name, const std::string& value, bool& havePid,
               std::string* error) {
    // Returns false so that a branch can refuse and leave in one statement. "--pid 1B3" gives:
    // --pid takes four hexadecimal digits, not "1B3".
    auto refuse = [&](const char* what) {
        *error = name + " takes " + what + ", not \"" + value + "\"";
        return false;
    };
    if (name == "--pid") {
        const std::optional<WORD> productId = ParseProductId(value);
        if (!productId) {
            return refuse("four hexadecimal digits");
        }
        options.productId = *productId;
        // Kept apart from the id itself because "0000" parses to 0, which is also the default of
        // productId.
        havePid = true;
    } else if (name == "--instance") {
        if (!IsInstanceText(value)) {
            return refuse("up to 64 letters, digits and \"&_.-\"");
        }
        options.instance = platform::Utf8ToUtf16(value);
    } else if (name == "--model" || name == "--serial") {
        if (!IsPrintableText(value, 1, kIdentityFieldLength)) {
            return refuse("1 to 16 printable characters");
        }
        (name == "--model" ? options.model : options.serial) = value;
    } else if (name == "--revision" || name == "--firmware-after") {
        if (!IsPrintableText(value, kRevisionLength, kRevisionLength)) {
            return refuse("4 printable characters");
        }
        (name == "--revision" ? options.revision : options.firmwareAfter) = value;
    } else if (name == "--refuse-chunk") {
        // A chunk number has the range of the minutes.
        options.refusedChunk = ParseMinutes(value);
        // The field is already overwritten here, which does no harm: on a refusal
        // ParseSimulatorOptions drops the whole options object.
        if (!options.refusedChunk) {
            return refuse("a chunk number from 0 to 65535");
        }
    } else if (name == "--sleep" || name == "--off") {
        // Stored as an optional so that a given 0 stays distinct from an option left out, for
        // which ApplyIdentity keeps the device's own time.
        const std::optional<WORD> minutes = ParseMinutes(value);
        if (!minutes) {
            return refuse("minutes from 0 to 65535");
        }
        (name == "--sleep" ? options.sleepMinutes : options.offMinutes) = minutes;
    } else if (name == "--sheets") {
        const std::optional<unsigned> sheets = ParseDecimal(value, kMaxLoadedSheets);
        // Zero is refused because a sheets field of 0 means that no sheets were asked for, which
        // the check at the end of ParseSimulatorOptions relies on.
        if (!sheets || *sheets == 0) {
            return refuse("a number of sheets from 1 to 10000");
        }
        options.sheets = *sheets;
    } else if (name == "--page-length") {
        const std::optional<unsigned> length = ParseDecimal(value, kMaxPageLength);
        if (!length) {
            return refuse("a length from 0 to 120000 (1/1200 inch)");
        }
        options.pageLength = *length;
    } else if (name == "--feed-delay" || name == "--rate") {
        const std::optional<unsigned> pace = ParseDecimal(value, kMaxPaceValue);
        if (!pace) {
            return refuse("a number from 0 to 10000000");
        }
        (name == "--feed-delay" ? options.feedDelay : options.arrivalRate) = *pace;
    } else if (name == "--installer") {
        if (value.empty()) {
            return refuse("a program path");
        }
        options.installer = value;
    } else {
        // Reached by the one table name without a branch above, --driver-key. A name added to
        // kValueOptions needs its own branch before this, or its value is taken as a driver key.
        if (!IsDriverKeyName(value)) {
            return refuse("four decimal digits");
        }
        options.driverKey = platform::Utf8ToUtf16(value);
    }
    return true;
}

} // namespace

std::optional<unsigned> ParseDecimal(const std::string& text, unsigned limit) {
    // Ten digits reach at most 9999999999, which unsigned long long holds, so the loop cannot
    // overflow and the limit can wait until after it. Leading zeros count towards the ten.
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    unsigned long long value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > limit) {
        return std::nullopt;
    }
    return static_cast<unsigned>(value);
}

std::optional<SimulatorOptions> ParseSimulatorOptions(const std::vector<std::string>& arguments,
                                                      std::string* error) {
    static const char* const kValueOptions[] = {
        "--pid",          "--instance", "--model",       "--revision",   "--serial",
        "--sleep",        "--off",      "--installer",   "--driver-key", "--firmware-after",
        "--refuse-chunk", "--sheets",   "--page-length", "--feed-delay", "--rate"};
    SimulatorOptions options;
    bool havePid = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "--power-event" || name == "--duplex") {
            (name == "--duplex" ? options.duplex : options.powerEvent) = true;
            continue;
        }
        const bool known =
            std::find(std::begin(kValueOptions), std::end(kValueOptions), name) != std::end(kValueOptions);
        if (!known) {
            *error = "unknown argument \"" + name + "\"";
            return std::nullopt;
        }
        if (i + 1 >= arguments.size()) {
            *error = name + " needs a value";
            return std::nullopt;
        }
        // The next argument is the value whatever it looks like: "--model --duplex" makes the
        // model "--duplex" and leaves the flag unset. The increment keeps the loop from reading it
        // again as a name.
        if (!TakeValue(options, name, arguments[++i], havePid, error)) {
            return std::nullopt;
        }
    }
    if (!havePid) {
        *error = "--pid is required";
        return std::nullopt;
    }
    // Compares with the defaults, so "--page-length 0" without --sheets passes: it asks for
    // nothing that differs from leaving it out.
    if (options.sheets == 0 && (options.duplex || options.pageLength != 0)) {
        *error = "--duplex and --page-length go with --sheets";
        return std::nullopt;
    }
    return options;
}

} // namespace scannersim
