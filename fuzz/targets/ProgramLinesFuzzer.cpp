// The command lines of the stack's helper programs, beside those of the scan program and the
// class library's switches (program_arguments): the first byte chooses the program, whose
// arguments are the rest's lines, each cut at its first NUL as a C string would be. The installer
// reads them into its driver key, service and modules; the HAL service joins them into the line
// its entry gets and picks its registration switch from it; the platform server and the bus watch
// take their prefix folder from them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/atl/command_line_switches.h"
#include "platform/server/prefix_argument.h"
#include "tools/standins/installer/InstallerArguments.h"

namespace {

constexpr std::size_t kMaxArguments = 64;

// The program's name first, as argv has it.
std::vector<std::string> ArgumentsOf(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> arguments{"program"};
    std::string_view rest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    while (!rest.empty() && arguments.size() < kMaxArguments) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        arguments.emplace_back(line.substr(0, line.find('\0')));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return arguments;
}

std::vector<const char*> ArgvOf(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    argv.push_back(nullptr);
    return argv;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint8_t program = input.Byte() % 3;
    const std::vector<std::string> arguments = ArgumentsOf(input.Rest());
    const std::vector<const char*> argv = ArgvOf(arguments);
    const int argc = static_cast<int>(arguments.size());
    if (program == 0) {
        std::string reason;
        ParseInstallerArguments(std::vector<std::string>(arguments.begin() + 1, arguments.end()), &reason);
    } else if (program == 1) {
        const std::u16string line = platform::CommandLineOf(argc, argv.data());
        platform::RegistrationRequestOf(line.c_str());
    } else {
        platform::server::PrefixArgument(argc, argv.data());
    }
    return 0;
}
