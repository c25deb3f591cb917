// Parsing the configuration file's job and faults.
#include "tools/standins/twainds/TestDataSourceConfig.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/core/prefix.h"
#include "platform/kernel32/environment.h"
#include "platform/text/unicode.h"
#include "tools/standins/twainds/TestDataSourceControl.h"

namespace test_twainds {
namespace {

// Turns lines of key=value text into a TestDataSourceConfig. Load finds the file through an
// environment variable and passes its text to Parse, which cuts it into lines and gives each pair
// to Apply; Apply leaves the longer values to ParseCap and ParseFault. The helpers return nothing
// for text they cannot read, and a capability or fault that does not parse is dropped without an
// error. The pieces are views into the text being parsed, so that text has to stay alive until
// parsing ends.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// Gives at least one part, even for empty text, and keeps empty parts: "a,,b" yields three. Fields
// are read by position, so dropping an empty one would shift those after it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t at = text.find(separator);
        parts.push_back(Trim(text.substr(0, at)));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

// A decimal or 0x hexadecimal number, optionally negative.
std::optional<std::int64_t> Integer(std::string_view text) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    // The sign is already gone, so "-0x10" reads as -16. A bare "0x" is too short for this branch
    // and fails below, where the decimal parse stops at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text has to be used up, so "12abc" is refused and not read as 12.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// Text without a point goes through Integer, so hexadecimal works here too; only text with a point
// takes the floating-point path, where trailing characters are refused as well.
std::optional<double> Number(std::string_view text) {
    if (text.find('.') == std::string_view::npos) {
        const auto integer = Integer(text);
        return integer ? std::optional<double>(static_cast<double>(*integer)) : std::nullopt;
    }
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    return end == copy.c_str() + copy.size() ? std::optional<double>(value) : std::nullopt;
}

// Both "*" and unreadable text leave the field unset. A number too wide for the type keeps its low
// bits.
template <typename T> std::optional<T> Field(std::string_view text) {
    if (text == "*") {
        return std::nullopt;
    }
    const auto value = Integer(text);
    return value ? std::optional<T>(static_cast<T>(*value)) : std::nullopt;
}

// The parts are group, data type, message, capability, return code or "throw", condition code and
// an optional last number. "*,*,6,*,1,5" leaves all but the message unset among the first four,
// with return code 1 and condition code 5. Six parts are needed even with "throw".
std::optional<TestFault> ParseFault(std::string_view value) {
    const auto parts = Split(value, ',');
    if (parts.size() < 6) {
        return std::nullopt;
    }
    TestFault fault;
    fault.dg = Field<std::uint32_t>(parts[0]);
    fault.dat = Field<std::uint16_t>(parts[1]);
    fault.msg = Field<std::uint16_t>(parts[2]);
    fault.cap = Field<std::uint16_t>(parts[3]);
    if (parts[4] == "throw") {
        fault.throws = true;
    } else if (const auto rc = Integer(parts[4])) {
        fault.returnCode = static_cast<std::uint16_t>(*rc);
    } else {
        return std::nullopt;
    }
    // An unreadable condition code keeps the default and does not drop the fault.
    if (const auto cc = Integer(parts[5])) {
        fault.conditionCode = static_cast<std::uint16_t>(*cc);
    }
    if (parts.size() > 6) {
        fault.only = Field<std::uint32_t>(parts[6]);
    }
    return fault;
}

// Takes the id, the current value, then lists and the word "onevalue" in any order.
// "0x1118,300,200;300,onevalue" gives current 300, allowed 200 and 300, and the one-value form.
// Several lists add up, and items that are not numbers are skipped.
std::optional<TestCapSetting> ParseCap(std::string_view value) {
    const auto parts = Split(value, ',');
    const auto cap = parts.size() >= 2 ? Integer(parts[0]) : std::nullopt;
    const auto current = parts.size() >= 2 ? Number(parts[1]) : std::nullopt;
    if (!cap || !current) {
        return std::nullopt;
    }
    TestCapSetting setting;
    setting.cap = static_cast<std::uint16_t>(*cap);
    setting.current = *current;
    for (std::size_t i = 2; i < parts.size(); ++i) {
        if (parts[i] == "onevalue") {
            setting.oneValue = true;
            continue;
        }
        for (const auto item : Split(parts[i], ';')) {
            if (const auto number = Number(item)) {
                setting.allowed.push_back(*number);
            }
        }
    }
    return setting;
}

// For a repeated key the later line wins, except that Cap and Fail lines add up. Keys are
// case-sensitive and unknown ones are ignored. The first four keys keep their old value when the
// text is not a number.
void Apply(TestDataSourceConfig& config, std::string_view key, std::string_view value) {
    const auto number = Integer(value);
    if (key == "Sheets" && number) {
        config.sheets = static_cast<std::uint32_t>(*number);
    } else if (key == "Width" && number) {
        config.width = static_cast<std::uint32_t>(*number);
    } else if (key == "Lines" && number) {
        config.lines = static_cast<std::uint32_t>(*number);
    } else if (key == "BitDepth" && number) {
        config.bitDepth = static_cast<std::uint16_t>(*number);
    } else if (key == "Signal") {
        // Any text other than "thread" or "none" selects Message.
        config.signal = value == "thread" ? ReadySignal::Thread
                        : value == "none" ? ReadySignal::None
                                          : ReadySignal::Message;
    } else if (key == "SignalDat") {
        config.signalByCallback = value == "callback";
    } else if (key == "ReadyMessage") {
        config.readyMessage = value == "closedsreq" ? 0x0102 : 0x0101;
    } else if (key == "PendingUnknown") {
        // Switches need a nonzero number: text such as "yes" is not a number and counts as 0, so
        // the switch is off.
        config.pendingUnknown = number.value_or(0) != 0;
    } else if (key == "LengthUnknown") {
        config.lengthUnknown = number.value_or(0) != 0;
    } else if (key == "NoDS2") {
        config.noDS2 = number.value_or(0) != 0;
    } else if (key == "Transcript") {
        config.transcriptPath = platform::Utf8ToUtf16(value);
    } else if (key == "Cap") {
        if (auto setting = ParseCap(value)) {
            config.caps.push_back(*setting);
        }
    } else if (key == "Fail") {
        if (auto fault = ParseFault(value)) {
            config.faults.push_back(*fault);
        }
    }
}

} // namespace

TestDataSourceConfig TestDataSourceConfig::Parse(std::string_view text) {
    TestDataSourceConfig config;
    for (const auto rawLine : Split(text, '\n')) {
        const std::string_view line = Trim(rawLine);
        const std::size_t equals = line.find('=');
        // The emptiness test has to come before front(), which needs at least one character. As
        // the first equals sign divides the line, a value may contain more of them.
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos) {
            continue;
        }
        Apply(config, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    }
    return config;
}

TestDataSourceConfig TestDataSourceConfig::Load() {
    WCHAR path[1024] = {};
    const DWORD length = GetEnvironmentVariableW(kConfigVariable, path, 1024);
    // A length of 0 means the variable is unset or empty, and one of 1024 or more that the path
    // did not fit. Both give the plain defaults, with no transcript path derived.
    if (length == 0 || length >= 1024) {
        return {};
    }
    // Binary mode leaves carriage returns in place, and Trim removes them. A file that cannot be
    // opened reads as empty text and so gives the defaults.
    std::ifstream in(platform::ToHostPath(path), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TestDataSourceConfig config = Parse(text);
    // Without a Transcript line the log goes beside the configuration: "job.txt" gives
    // "job.txt.log".
    if (config.transcriptPath.empty()) {
        config.transcriptPath = std::u16string(path) + u".log";
    }
    return config;
}

} // namespace test_twainds
