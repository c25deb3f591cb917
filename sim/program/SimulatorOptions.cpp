#include "sim/program/SimulatorOptions.h"

#include <cctype>

#include "platform/text/text_helpers.h"
#include "platform/text/unicode.h"

namespace scannersim {
namespace {

constexpr std::size_t kLongestInstance = 64;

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

bool IsInstanceText(const std::string& text) {
    if (text.empty() || text.size() > kLongestInstance) {
        return false;
    }
    for (char c : text) {
        const bool allowed =
            std::isalnum(static_cast<unsigned char>(c)) || c == '&' || c == '_' || c == '.' || c == '-';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<SimulatorOptions> ParseSimulatorOptions(const std::vector<std::string>& arguments,
                                                      std::string* error) {
    SimulatorOptions options;
    bool havePid = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name != "--pid" && name != "--instance") {
            *error = "unknown argument \"" + name + "\"";
            return std::nullopt;
        }
        if (i + 1 >= arguments.size()) {
            *error = name + " needs a value";
            return std::nullopt;
        }
        const std::string& value = arguments[++i];
        if (name == "--pid") {
            const std::optional<WORD> productId = ParseProductId(value);
            if (!productId) {
                *error = "--pid takes four hexadecimal digits, not \"" + value + "\"";
                return std::nullopt;
            }
            options.productId = *productId;
            havePid = true;
        } else {
            if (!IsInstanceText(value)) {
                *error = "--instance takes up to 64 letters, digits and \"&_.-\", not \"" + value + "\"";
                return std::nullopt;
            }
            options.instance = platform::Utf8ToUtf16(value);
        }
    }
    if (!havePid) {
        *error = "--pid is required";
        return std::nullopt;
    }
    return options;
}

} // namespace scannersim
