// The HAL service installed into the test's prefix as an installation lays it, by the installer
// stand-in (KRN_INSTALLER): the built halsvc (KRN_HALSVC) copied under its instance name into the
// maker's program folder, the driver key's installation values written, and the copy registered
// by running it with its switch. A test binary that includes this defines both.
#pragma once

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/advapi32/service_manager.h"
#include "platform/text/unicode.h"
#include "testing/platform/RegistrySeed.h"
#include "testing/stack/HalServiceRun.h"

extern char** environ;

namespace test_halsvc {

struct Installation {
    std::string driverKey = "0000";
    int instance = 0;
    std::string devicePath;
    bool asService = true; // false: registered as a plain COM local server
    // Built modules the installation lays and registers too (host paths; empty: none).
    std::string inproc;
    std::string rasterMemory;
    std::string dataSource; // the TWAIN data source
};

// Where the installer lays the copy.
inline std::u16string CopyPath(const Installation& installation) {
    return u"C:\\Program Files\\Morvaleen\\QL8872\\ZH_" + platform::Utf8ToUtf16(installation.driverKey) +
           u"_" + static_cast<char16_t>(u'0' + installation.instance) + u".exe";
}

// The installer's exit code: 0 when the copy is laid and registered.
inline int Install(const Installation& installation) {
    std::vector<std::string> words = {
        KRN_INSTALLER,     "--device-path",        installation.devicePath,
        "--driver-key",    installation.driverKey, "--hal",
        KRN_HALSVC,        "--instance",           std::to_string(installation.instance),
        "--friendly-name", "QL8872 Test Scanner"};
    if (!installation.asService) {
        words.push_back("--local-server");
    }
    for (const auto& [option, module] : {std::pair{"--inproc", &installation.inproc},
                                         std::pair{"--raster-memory", &installation.rasterMemory},
                                         std::pair{"--twain-ds", &installation.dataSource}}) {
        if (!module->empty()) {
            words.insert(words.end(), {option, *module});
        }
    }
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        ADD_FAILURE() << "the installer did not start";
        return -1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Switches the service's own scanner object off (its button polling and firmware check), for the
// tests of clients whose calls must not meet the button thread's moments on the device.
inline void SwitchOffButtonPolling() {
    testing_support::SeedDword(HKEY_LOCAL_MACHINE, u"software\\morvaleen\\KRN", u"NoButtonPoll", 0x2B19);
}

} // namespace test_halsvc
