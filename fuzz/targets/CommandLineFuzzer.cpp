// Command lines: the C runtime's splitting of a wide command line (what every process of the
// platform gets its arguments from) and the simulator program's parser of those arguments.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/kernel32/process/command_line.h"
#include "platform/text/unicode.h"
#include "sim/program/SimulatorOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::vector<std::u16string> arguments = platform::SplitCommandLine(input.WideRest());
    std::vector<std::string> options;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        options.push_back(platform::Utf16ToUtf8(arguments[i]));
    }
    std::string error;
    scannersim::ParseSimulatorOptions(options, &error);
    return 0;
}
