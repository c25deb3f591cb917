// OwnPrefix and the simulated scanner in it: the prefix made and pinned, the driver laid, the simulator
// started and stopped within their time limits.
#include "tools/scannerstack/SimulatedScanner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "interfaces/ModelUsbIds.h"
#include "platform/advapi32/administrator_kind.h"
#include "platform/core/prefix.h"
#include "platform/core/prefix_owner.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"

namespace scannerstack {
namespace {

// Real time the simulator may take to come up or to end.
constexpr std::chrono::milliseconds kProcessLimit = std::chrono::seconds(20);

// The variable that names the temporary folder, in the order the C++ library reads them, for a
// message: "TMPDIR names \"/gone\"".
std::string TemporaryFolderSource() {
    for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        if (const char* value = std::getenv(variable)) {
            return std::string(variable) + " names \"" + value + "\"";
        }
    }
    return "the default /tmp";
}

} // namespace

std::unique_ptr<OwnPrefix> OwnPrefix::Make(const std::string& name, const std::string& builtDriver,
                                           std::string* error) {
    std::error_code ec;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
    if (ec) {
        *error = "no temporary folder for the prefix: " + TemporaryFolderSource() + ": " + ec.message();
        return nullptr;
    }
    std::string pattern = (temporary / (name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        *error = "cannot make a prefix folder under " + temporary.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<OwnPrefix> prefix(new OwnPrefix());
    prefix->m_folder = pattern;
    // Before the prefix's server can start: it reads the owner once, and ends the prefix's
    // services and removes the folder when this process has gone, even by SIGKILL.
    if (!platform::ClaimPrefix(pattern, error)) {
        return nullptr;
    }
    platform::SetPrefixFolder(pattern);
    // The prefix is this account's installation: it administers it.
    const std::string pins = platform::AdministratorPinFile();
    {
        std::ofstream file(pins, std::ios::trunc);
        file << "user " << ::getuid() << " "
             << platform::AdministratorKindName(platform::AdministratorKind::Elevated) << "\n";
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
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec || !std::filesystem::copy_file(builtDriver, target,
                                          std::filesystem::copy_options::overwrite_existing, ec)) {
        *error = "the driver " + builtDriver + " cannot be laid into the prefix: " + ec.message();
        return nullptr;
    }
    return prefix;
}

OwnPrefix::~OwnPrefix() {
    // What is still left then, the prefix's server removes once this process ends.
    platform::RemovePrefixFolder(m_folder);
}

std::unique_ptr<SimulatedScanner> SimulatedScanner::Start(const SimulatedScannerSetup& setup,
                                                          std::string* error) {
    std::unique_ptr<SimulatedScanner> scanner(new SimulatedScanner());
    scanner->m_prefix = OwnPrefix::Make(setup.prefixName, setup.builtDriver, error);
    if (scanner->m_prefix == nullptr) {
        return nullptr;
    }
    scanner->m_simulator = SimulatorProcess::Start(setup.simulatorProgram, setup.instance, setup.installer,
                                                   setup.simulatorOptions, error);
    return scanner->m_simulator != nullptr ? std::move(scanner) : nullptr;
}

bool SimulatorProcess::Command(const std::string& line, std::string* error) {
    // One line a command: a line end inside would be a second command the answer does not cover.
    if (line.find_first_of("\r\n") != std::string::npos || !m_child.WriteLine(line)) {
        *error = "the simulator takes no command \"" + line + "\"";
        return false;
    }
    const std::optional<std::string> answer = m_child.ReadLine(kProcessLimit);
    if (!answer) {
        *error = "the simulator did not answer \"" + line + "\"";
        return false;
    }
    if (answer->rfind("error", 0) == 0) {
        *error = "the simulator refused \"" + line + "\": " + answer->substr(answer->size() > 6 ? 6 : 0);
        return false;
    }
    return true;
}

std::unique_ptr<SimulatorProcess>
SimulatorProcess::Start(const std::string& program, const std::string& instance, const std::string& installer,
                        const std::vector<std::string>& options, std::string* error) {
    std::unique_ptr<SimulatorProcess> simulator(new SimulatorProcess());
    char pid[8];
    std::snprintf(pid, sizeof pid, "%04X", static_cast<unsigned>(krn_interfaces::kModelProductId));
    std::vector<std::string> arguments = {"--pid", pid, "--instance", instance};
    // The scanner-power event is the service's once an installation made the device its own.
    if (installer.empty()) {
        arguments.emplace_back("--power-event");
    } else {
        arguments.insert(arguments.end(), {"--installer", installer, "--driver-key", "0000"});
    }
    arguments.insert(arguments.end(), options.begin(), options.end());
    if (!simulator->m_child.Start(program, arguments, error)) {
        return nullptr;
    }
    const std::optional<std::string> line = simulator->m_child.ReadLine(kProcessLimit);
    if (!line || line->rfind("\\\\?\\", 0) != 0) {
        *error = "the simulated scanner did not come up (" + program + ")";
        return nullptr;
    }
    simulator->m_devicePath = platform::Utf8ToUtf16(*line);
    return simulator;
}

SimulatorProcess::~SimulatorProcess() {
    // The end of its input unplugs the device and ends the simulator.
    m_child.CloseInput();
    m_child.Wait(kProcessLimit);
}

} // namespace scannerstack
