// kernel-probe: the small steps of the kernel scenarios (scripts/kernel/scenarios.sh) that a shell
// cannot take itself. Each is one command line, says what it found on standard output, and exits 0
// when it found what it looked for, 1 when not (with a line on standard error), 2 on a bad command line:
//   control <path> <line>...         sends each line to a control channel (a Unix socket or a serial
//                                    port) and prints its answer; 1 when one answers "error ..."
//   installed <interface path> <s>   waits that many seconds at most until the prefix (KRN_PREFIX)
//                                    has installed the scanner with its HAL service; prints its service
//   button <interface path> <control path> <tail> <s> <press...>
//                                    presses until the HAL service sets the button's event
//                                    ("SIMPLEX:F3!2"), for that many seconds at most
//   stop-service <name>              stops the prefix's service and waits until it has stopped
//   keep                             keeps the prefix's platform server, and so its bus watch,
//                                    running (it holds an object of it) until standard input ends;
//                                    prints "kept" once the server runs
//   hold <node>                      a program outside every prefix: claims the scanner's interface at
//                                    /dev/bus/usb/BBB/DDD, prints "held", and lets go when its standard
//                                    input ends
#include <fcntl.h>
#include <libusb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/KRNIdentifiers.h"
#include "platform/advapi32/service_manager.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "tools/scannerstack/InstalledScanner.h"

namespace {

// How long a control channel may take to answer one line.
constexpr int kAnswerLimitMs = 30000;

using Clock = std::chrono::steady_clock;

std::optional<unsigned> Seconds(const char* text) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || value == 0 || value > 3600) {
        return std::nullopt;
    }
    return static_cast<unsigned>(value);
}

int OpenChannel(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return -1;
    }
    if (S_ISSOCK(info.st_mode)) {
        sockaddr_un address{};
        if (path.size() >= sizeof address.sun_path) {
            return -1;
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size());
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    return ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
}

// One line's answer; nothing when the channel does not answer in time.
std::optional<std::string> Ask(int fd, const std::string& line) {
    const std::string text = line + "\n";
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        return std::nullopt;
    }
    std::string answer;
    const auto until = Clock::now() + std::chrono::milliseconds(kAnswerLimitMs);
    while (Clock::now() < until) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 200) <= 0) {
            continue;
        }
        char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        if (got <= 0) {
            return std::nullopt;
        }
        if (c == '\n') {
            return answer;
        }
        if (answer.size() < 4096) {
            answer += c;
        }
    }
    return std::nullopt;
}

int Control(const std::string& path, const std::vector<std::string>& lines) {
    const int fd = OpenChannel(path);
    if (fd < 0) {
        std::fprintf(stderr, "kernel-probe: cannot open the control channel %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return 1;
    }
    int status = 0;
    for (const std::string& line : lines) {
        const std::optional<std::string> answer = Ask(fd, line);
        if (!answer) {
            std::fprintf(stderr, "kernel-probe: no answer to \"%s\"\n", line.c_str());
            status = 1;
            break;
        }
        std::printf("%s\n", answer->c_str());
        if (answer->rfind("error", 0) == 0) {
            status = 1;
        }
    }
    ::close(fd);
    return status;
}

std::optional<scannerstack::InstalledScanner> InstalledAt(const std::u16string& path) {
    for (const scannerstack::InstalledScanner& scanner : scannerstack::InstalledScanners()) {
        if (platform::Utf16ToUtf8(scanner.devicePath) == platform::Utf16ToUtf8(path)) {
            return scanner;
        }
    }
    return std::nullopt;
}

std::u16string ServiceOf(const scannerstack::InstalledScanner& scanner) {
    return u"ZH_" + scanner.driverKey + u"_" + scanner.driverKey.back();
}

std::optional<scannerstack::InstalledScanner> WaitInstalled(const std::string& path, unsigned seconds) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        std::optional<scannerstack::InstalledScanner> scanner = InstalledAt(platform::Utf8ToUtf16(path));
        if (scanner || Clock::now() >= until) {
            return scanner;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

int Installed(const std::string& path, unsigned seconds) {
    const std::optional<scannerstack::InstalledScanner> scanner = WaitInstalled(path, seconds);
    if (!scanner) {
        std::fprintf(stderr, "kernel-probe: %s is not installed after %u s\n", path.c_str(), seconds);
        return 1;
    }
    std::printf("%s\n", platform::Utf16ToUtf8(ServiceOf(*scanner)).c_str());
    return 0;
}

int Button(const std::string& path, const std::string& control, const std::string& tail, unsigned seconds,
           const std::string& press) {
    const std::optional<scannerstack::InstalledScanner> scanner = WaitInstalled(path, seconds);
    if (!scanner) {
        std::fprintf(stderr, "kernel-probe: %s is not installed\n", path.c_str());
        return 1;
    }
    const std::u16string braced = platform::FormatGuid(CLSID_KRNButtonHardwareInterface);
    const std::u16string name = u"Global\\{" + braced.substr(1, braced.size() - 2) + u"}!" +
                                scanner->friendlyName + u"!" + platform::Utf8ToUtf16(tail);
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, name.c_str());
    if (event == nullptr) {
        std::fprintf(stderr, "kernel-probe: the button's event cannot be made (error %u)\n",
                     static_cast<unsigned>(GetLastError()));
        return 1;
    }
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    unsigned presses = 0;
    bool bSet = false;
    // The service polls the keys only once its button thread has the scanner open: press again
    // until it hears one.
    while (!bSet && Clock::now() < until) {
        if (Control(control, {press}) == 0) {
            ++presses;
        }
        bSet = WaitForSingleObject(event, 2000) == WAIT_OBJECT_0;
    }
    CloseHandle(event);
    if (!bSet) {
        std::fprintf(stderr, "kernel-probe: the service did not hear \"%s\" in %u s\n", press.c_str(),
                     seconds);
        return 1;
    }
    std::printf("heard after %u press(es)\n", presses);
    return 0;
}

int StopService(const std::string& name) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = manager != nullptr ? OpenServiceW(manager, platform::Utf8ToUtf16(name).c_str(),
                                                          SERVICE_STOP | SERVICE_QUERY_STATUS)
                                           : nullptr;
    int status = 0;
    SERVICE_STATUS state{};
    if (service != nullptr && QueryServiceStatus(service, &state) &&
        state.dwCurrentState != SERVICE_STOPPED) {
        ControlService(service, SERVICE_CONTROL_STOP, &state);
        const auto until = Clock::now() + std::chrono::seconds(60);
        while (QueryServiceStatus(service, &state) && state.dwCurrentState != SERVICE_STOPPED &&
               Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (state.dwCurrentState != SERVICE_STOPPED) {
            std::fprintf(stderr, "kernel-probe: the service %s does not stop\n", name.c_str());
            status = 1;
        }
    }
    if (service != nullptr) {
        CloseServiceHandle(service);
    }
    if (manager != nullptr) {
        CloseServiceHandle(manager);
    }
    std::printf("stopped\n");
    return status;
}

int Keep() {
    HANDLE hold = CreateEventW(nullptr, TRUE, FALSE, u"Local\\kernel-probe-keep");
    if (hold == nullptr) {
        std::fprintf(stderr, "kernel-probe: the prefix's platform server does not start (error %u)\n",
                     static_cast<unsigned>(GetLastError()));
        return 1;
    }
    std::printf("kept\n");
    std::fflush(stdout);
    char byte = 0;
    while (::read(0, &byte, 1) > 0) {
    }
    CloseHandle(hold);
    return 0;
}

int Hold(const std::string& node) {
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    libusb_context* context = nullptr;
    libusb_device_handle* handle = nullptr;
    libusb_set_option(nullptr, LIBUSB_OPTION_NO_DEVICE_DISCOVERY);
    if (fd < 0 || libusb_init(&context) != LIBUSB_SUCCESS ||
        libusb_wrap_sys_device(context, static_cast<intptr_t>(fd), &handle) != LIBUSB_SUCCESS) {
        std::fprintf(stderr, "kernel-probe: cannot open %s\n", node.c_str());
        return 1;
    }
    const int claimed = libusb_claim_interface(handle, 0);
    if (claimed != LIBUSB_SUCCESS) {
        std::fprintf(stderr, "kernel-probe: cannot claim the interface of %s: %s\n", node.c_str(),
                     libusb_error_name(claimed));
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    char byte = 0;
    while (::read(0, &byte, 1) > 0) {
    }
    libusb_release_interface(handle, 0);
    libusb_close(handle);
    libusb_exit(context);
    ::close(fd);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.size() >= 3 && words[0] == "control") {
        return Control(words[1], std::vector<std::string>(words.begin() + 2, words.end()));
    }
    if (words.size() == 3 && words[0] == "installed" && Seconds(argv[3])) {
        return Installed(words[1], *Seconds(argv[3]));
    }
    if (words.size() >= 6 && words[0] == "button" && Seconds(argv[5])) {
        std::string press;
        for (std::size_t i = 5; i < words.size(); ++i) {
            press += (i > 5 ? " " : "") + words[i];
        }
        return Button(words[1], words[2], words[3], *Seconds(argv[5]), press);
    }
    if (words.size() == 2 && words[0] == "stop-service") {
        return StopService(words[1]);
    }
    if (words.size() == 1 && words[0] == "keep") {
        return Keep();
    }
    if (words.size() == 2 && words[0] == "hold") {
        return Hold(words[1]);
    }
    std::fprintf(stderr, "usage: kernel-probe control|installed|button|stop-service|keep|hold ...\n");
    return 2;
}
