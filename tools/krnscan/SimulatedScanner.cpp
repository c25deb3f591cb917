/*
 * Builds a temporary prefix folder with a copy of the driver in it, then runs a simulator as a
 * child process whose first output line is the device path. The prefix comes first, and a failure
 * at either step returns null with the reason in *error. The parent keeps the write end of the
 * child's input and the read end of its output; closing the former is the signal to end. Cleanup
 * rests on the destructors, which also undo a start that failed halfway.
 */
#include "tools/krnscan/SimulatedScanner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/advapi32/administrator_kind.h"
#include "platform/core/prefix.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"

extern char** environ;

namespace krnscan {
namespace {

// Real time the simulator may take to come up or to end.
constexpr auto kProcessLimit = std::chrono::seconds(20);

} // namespace

std::vector<std::string> SheetArguments(const ScanOptions& options) {
    std::vector<std::string> arguments;
    // Without sheets no option is passed at all, so a page length given alone has no effect here.
    if (options.sheets == 0) {
        return arguments;
    }
    arguments = {"--sheets", std::to_string(options.sheets), "--duplex"};
    // Multiplying first keeps the integer arithmetic from losing the factor: 11000 * 12 / 10 gives
    // 13200, while 12 / 10 alone would be 1.
    if (options.pageLength != 0) {
        // The simulator takes lengths in the device's 1/1200 inch.
        arguments.insert(arguments.end(), {"--page-length", std::to_string(options.pageLength * 12 / 10)});
    }
    return arguments;
}

std::unique_ptr<OwnPrefix> OwnPrefix::Make(const std::string& builtDriver, std::string* error) {
    std::string pattern = (std::filesystem::temp_directory_path() / "krnscan-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        *error = "cannot make a prefix folder under " + std::filesystem::temp_directory_path().string();
        return nullptr;
    }
    std::unique_ptr<OwnPrefix> prefix(new OwnPrefix());
    // mkdtemp has replaced the X's in place, so pattern is now the real folder. Once it is stored,
    // each later early return removes the folder through the destructor.
    prefix->m_folder = pattern;
    platform::SetPrefixFolder(pattern);
    // The prefix is this account's installation: it administers it.
    const std::string pins = platform::AdministratorPinFile();
    {
        // The inner block closes the stream, and so flushes it, before the mode is changed.
        std::ofstream file(pins, std::ios::trunc);
        file << "user " << ::getuid() << " " << platform::AdministratorKindName(platform::AdministratorKind::Elevated)
             << "\n";
    }
    ::chmod(pins.c_str(), 0644);
    // Where the installation lays the driver: the maker's common-files folder.
    WCHAR folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, SHGFP_TYPE_CURRENT, folder))) {
        *error = "the prefix has no common-files folder";
        return nullptr;
    }
    const std::filesystem::path target =
        std::filesystem::path(platform::ToHostPath(std::u16string(folder) + u"\\Morvaleen")) / "scanlld.dll";
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    // ec is tested before copy_file reuses it, so a folder that could not be made keeps its own
    // message.
    if (ec || !std::filesystem::copy_file(builtDriver, target, std::filesystem::copy_options::overwrite_existing, ec)) {
        *error = "the driver " + builtDriver + " cannot be laid into the prefix: " + ec.message();
        return nullptr;
    }
    return prefix;
}

OwnPrefix::~OwnPrefix() {
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
}

std::unique_ptr<SimulatedScanner> SimulatedScanner::Start(const std::string& simulatorProgram,
                                                          const std::string& builtDriver, const ScanOptions& options,
                                                          std::string* error) {
    std::unique_ptr<SimulatedScanner> scanner(new SimulatedScanner());
    scanner->m_prefix = OwnPrefix::Make(builtDriver, error);
    if (scanner->m_prefix == nullptr) {
        return nullptr;
    }
    scanner->m_simulator = SimulatorProcess::Start(simulatorProgram, "5&KRNSCAN&0&1", SheetArguments(options), error);
    return scanner->m_simulator != nullptr ? std::move(scanner) : nullptr;
}

std::unique_ptr<SimulatorProcess> SimulatorProcess::Start(const std::string& program, const std::string& instance,
                                                          const std::vector<std::string>& options,
                                                          std::string* error) {
    std::unique_ptr<SimulatorProcess> simulator(new SimulatorProcess());
    std::vector<std::string> arguments = {"--pid", "01B3", "--instance", instance, "--power-event"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    if (!simulator->Spawn(program, arguments, error)) {
        return nullptr;
    }
    std::string line;
    if (!simulator->ReadLine(&line) || line.rfind("\\\\?\\", 0) != 0) {
        *error = "the simulated scanner did not come up (" + program + ")";
        return nullptr;
    }
    simulator->m_devicePath = platform::Utf8ToUtf16(line);
    return simulator;
}

bool SimulatorProcess::Spawn(const std::string& program, const std::vector<std::string>& arguments,
                             std::string* error) {
    int input[2];
    int output[2];
    // O_CLOEXEC closes the original pipe ends at execve, while the dup2 copies on 0 and 1 stay
    // open. Otherwise the child would hold the write end of its own input and never see it end.
    if (::pipe2(input, O_CLOEXEC) != 0) {
        *error = "pipe: " + std::system_category().message(errno);
        return false;
    }
    if (::pipe2(output, O_CLOEXEC) != 0) {
        *error = "pipe: " + std::system_category().message(errno);
        ::close(input[0]);
        ::close(input[1]);
        return false;
    }
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers refer into words, which must not change from here until execve.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    m_pid = ::fork();
    // execve returns only on failure, and _exit then skips the exit handlers and stdio buffers
    // inherited from the parent. The parent sees such a failure not here but as end of output in
    // ReadLine.
    if (m_pid == 0) {
        ::dup2(input[0], 0);
        ::dup2(output[1], 1);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    // Stored before the fork result is checked, so that the destructor closes both ends after a
    // failed fork too.
    m_to = input[1];
    m_from = output[0];
    if (m_pid < 0) {
        *error = "cannot start " + program;
        return false;
    }
    return true;
}

bool SimulatorProcess::ReadLine(std::string* line) {
    line->clear();
    const auto deadline = std::chrono::steady_clock::now() + kProcessLimit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{m_from, POLLIN, 0};
        // The deadline covers the whole line, not each byte: after 15 s of slow output, poll waits
        // at most 5 s more.
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        char c = 0;
        // Reading single bytes leaves whatever follows the newline in the pipe for the next call.
        // End of output gives 0 and fails, even after part of a line.
        if (::read(m_from, &c, 1) != 1) {
            return false;
        }
        if (c == '\n') {
            return true;
        }
        *line += c;
    }
}

SimulatorProcess::~SimulatorProcess() {
    // The end of its input unplugs the device and ends the simulator.
    if (m_to >= 0) {
        ::close(m_to);
        m_to = -1;
    }
    // A failed fork leaves -1, which waitpid and kill would take to mean many processes.
    if (m_pid > 0) {
        const auto deadline = std::chrono::steady_clock::now() + kProcessLimit;
        // 0 means the child still runs; its pid or an error ends the loop. Past the deadline it is
        // killed, and the blocking waitpid reaps it so that no zombie remains.
        while (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_pid = -1;
    }
    // Closed only after the child is gone, so its last output does not meet a broken pipe.
    if (m_from >= 0) {
        ::close(m_from);
        m_from = -1;
    }
}

} // namespace krnscan
