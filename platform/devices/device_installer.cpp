// Running the installer program for an arriving device or for the package's device list, bounded in time, and
// the imaging driver key of a device.
#include "platform/devices/device_installer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/core/host_environment.h"
#include "platform/devices/device_store.h"
#include "platform/text/text_helpers.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// Real time: the installer writes a few registry values, or lays a driver package and registers
// its service by running it.
constexpr auto kInstallerLimit = std::chrono::seconds(60);
// The closing backslash is part of the text: ImagingDriver appends the digits straight after it,
// and ImagingKeyNumber expects them there.
constexpr char16_t kImagingClassKey[] = u"{6bdd1fc6-810f-11d0-bec7-08002be2092f}\\";
constexpr std::size_t kDriverKeyDigits = 4;

// The number of an imaging driver text, or -1 for another.
int ImagingKeyNumber(std::u16string_view driver) {
    const std::u16string_view head(kImagingClassKey);
    // With the exact length checked here, the loop below sees four characters, so the number stays
    // within 0 to 9999.
    if (driver.size() != head.size() + kDriverKeyDigits || !StartsWithNoCase(driver, head)) {
        return -1;
    }
    int number = 0;
    for (char16_t c : driver.substr(head.size())) {
        if (c < u'0' || c > u'9') {
            return -1;
        }
        number = number * 10 + (c - u'0');
    }
    return number;
}

} // namespace

bool RunDeviceInstaller(const std::string& program, const std::u16string& devicePath,
                        const std::u16string& driverKey, std::string* error,
                        const std::vector<std::string>& more) {
    std::vector<std::string> arguments = {"--device-path", platform::Utf16ToUtf8(devicePath), "--driver-key",
                                          platform::Utf16ToUtf8(driverKey)};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunInstaller(program, arguments, error);
}

bool RunDeviceListInstaller(const std::string& program, std::string* error) {
    return RunInstaller(program, {"--device-list"}, error);
}

bool RunInstaller(const std::string& program, const std::vector<std::string>& arguments, std::string* error) {
    // The program is its own first argument. All words must be in place before their addresses are
    // taken below, since a vector that grows may move its strings.
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Held in a named variable so that the entries passed to posix_spawn live until it returns.
    const HostEnvironmentCopy environment;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environment.Entries());
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (spawned != 0) {
        *error = "the installer could not be started: error " + std::to_string(spawned);
        return false;
    }
    // The steady clock keeps the limit true when the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + kInstallerLimit;
    int status = 0;
    for (;;) {
        // WNOHANG makes this answer 0 while the program still runs; the loop then checks the
        // deadline and sleeps 2 ms before it asks again.
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            break;
        }
        // An interrupted wait is simply tried again until the deadline. After the kill, the second
        // waitpid collects the ended child, which would otherwise remain as a zombie.
        if ((ended < 0 && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            *error = "the installer did not end in time";
            return false;
        }
        ::usleep(2000);
    }
    // A program ended by a signal has no exit code, so WIFEXITED is asked first; such an end
    // counts as a failure too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "the installer failed";
        return false;
    }
    return true;
}

std::u16string ImagingDriver(std::u16string_view driverKey) {
    return kImagingClassKey + std::u16string(driverKey);
}

std::u16string ImagingDriverKeyFor(std::u16string_view instanceId) {
    std::vector<StoredDevice> devices;
    int next = 0;
    if (LoadDevices(devices) == ERROR_SUCCESS) {
        for (const StoredDevice& device : devices) {
            // A driver text of another form gives -1 and is passed over, even if the instance id
            // matches.
            const int number = ImagingKeyNumber(device.record.driver);
            if (number >= 0 && EqualsNoCase(device.record.instanceId, instanceId)) {
                next = number;
                break;
            }
            // One past the highest number so far: keys 0000 and 0002 of other devices give 3, and
            // the gap at 1 is not filled.
            next = std::max(next, number + 1);
        }
    }
    char16_t digits[kDriverKeyDigits + 1] = {};
    // Fills from the last digit backwards, so 12 becomes "0012"; the extra zeroed element ends the
    // text.
    for (std::size_t i = kDriverKeyDigits; i-- > 0; next /= 10) {
        digits[i] = static_cast<char16_t>(u'0' + next % 10);
    }
    return digits;
}

} // namespace platform
