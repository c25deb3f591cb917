// The arguments of the programs a person or a script starts: the first byte chooses the scan
// program, whose arguments are the rest's lines (its options parsed and, when they parse, turned
// into the simulator's sheet arguments), or a server program of the class library, whose command
// line is the rest as UTF-16 (its switches read and compared with the registration words, as
// the HAL service reads them).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/atl/command_line_switches.h"
#include "tools/krnscan/ScanOptions.h"
#include "tools/krnscan/ScanProgram.h"

namespace {

constexpr std::size_t kMaxArguments = 64;

void ScanProgram(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> arguments;
    std::string_view rest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    while (!rest.empty() && arguments.size() < kMaxArguments) {
        const std::size_t end = rest.find('\n');
        arguments.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    std::string error;
    if (const std::optional<krnscan::ScanOptions> options = krnscan::ParseScanOptions(arguments, &error)) {
        krnscan::SheetArguments(*options);
    }
}

void ServerProgram(fuzz::FuzzInput& input) {
    const std::u16string line = input.WideRest();
    for (const std::u16string& word : platform::CommandLineSwitches(line.c_str())) {
        for (const char16_t* expected :
             {u"UnregServer", u"UnregServerPerUser", u"RegServer", u"RegServerPerUser", u"Service"}) {
            platform::SwitchWordEquals(word, expected);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    if ((input.Byte() & 1) == 0) {
        ScanProgram(input.Rest());
    } else {
        ServerProgram(input);
    }
    return 0;
}
