// ParseInstallerArguments: the switches and their values, checked.
#include "tools/standins/installer/InstallerArguments.h"

#include "platform/text/unicode.h"

namespace {

// "0012" passes; "12" fails on its length and "00a1" on its letter.
bool IsDriverKeyName(const std::string& text) {
    return text.size() == 4 && text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

// One pass from left to right, in which a switch given twice keeps its last value. Nothing is
// written to disk or registry here, and reason is set only when the result is empty.
std::optional<InstallerArguments> ParseInstallerArguments(const std::vector<std::string>& arguments,
                                                          std::string* reason) {
    InstallerArguments parsed;
    std::size_t i = 0;
    while (i < arguments.size()) {
        const std::string& name = arguments[i++];
        // The switches without a value.
        if (name == "--local-server") {
            parsed.hal.bAsService = false;
            continue;
        }
        if (name == "--package") {
            parsed.bPackage = true;
            continue;
        }
        if (name == "--device-list") {
            parsed.bDeviceList = true;
            continue;
        }
        // Reached only by names that are not among the switches above, so those may stand last on
        // the line. An unknown name in last place is reported here as lacking its value, not as
        // unknown.
        if (i >= arguments.size()) {
            *reason = name + " needs a value";
            return std::nullopt;
        }
        // The next argument is the value whatever it looks like: after "--model", the text
        // "--package" becomes the model's name and is not read as a switch.
        const std::string& value = arguments[i++];
        const std::u16string wide = platform::Utf8ToUtf16(value);
        if (name == "--device-path") {
            parsed.values.strSymbolicName = wide;
        } else if (name == "--driver-key") {
            // The form matters because the key becomes part of a registry path and of the HAL
            // copy's file name, and its last digit becomes the instance of a packaged service.
            if (!IsDriverKeyName(value)) {
                *reason = "--driver-key takes four decimal digits, not \"" + value + "\"";
                return std::nullopt;
            }
            parsed.values.strDriverKey = wide;
        } else if (name == "--model") {
            parsed.values.strModel = wide;
        } else if (name == "--twain64") {
            parsed.values.strTwain64Path = wide;
        } else if (name == "--twain32") {
            parsed.values.strTwain32Path = wide;
        } else if (name == "--hal") {
            parsed.hal.strBuiltService = wide;
            // Tells main that a service was named on the command line, which then takes precedence
            // over the one from the driver package.
            parsed.bHal = true;
        } else if (name == "--instance") {
            // Exactly one character is accepted, so "7" gives 7 while "10" and an empty value are
            // refused. This keeps the instance in the range InstallHalService demands.
            if (value.size() != 1 || value[0] < '0' || value[0] > '9') {
                *reason = "--instance takes one digit, not \"" + value + "\"";
                return std::nullopt;
            }
            parsed.hal.iInstance = value[0] - '0';
        } else if (name == "--friendly-name") {
            parsed.hal.strFriendlyName = wide;
        } else if (name == "--instance-id") {
            parsed.hal.strDeviceInstanceID = wide;
        } else if (name == "--inproc") {
            parsed.strInProc = wide;
        } else if (name == "--raster-memory") {
            parsed.strRasterMemory = wide;
        } else if (name == "--twain-ds") {
            parsed.strDataSource = wide;
        } else {
            *reason = "unknown argument \"" + name + "\"";
            return std::nullopt;
        }
    }
    // Checked after the loop, so the switches may come in any order. A path given as an empty
    // string counts as missing too.
    if (parsed.values.strSymbolicName.empty()) {
        *reason = "--device-path is required";
        return std::nullopt;
    }
    return parsed;
}
