// The program that the process and device tests start as a child: "helper.exe" in the test's
// prefix. Each mode does one thing and answers through its exit code or a report file. The mode
// is the first argument that names one, since a program started by an unquoted path with blanks
// gets the pieces of that path as its first arguments.
//   exit N             ends with exit code N
//   sleep MS           sleeps MS milliseconds of real time (at most a minute), then ends with 0
//   report FILE ARGS   writes its folder, the Windows variables "Path" and "KrnProbe" and its
//                      arguments, one a line
//   open PID           ends with 0 when OpenProcess(SYNCHRONIZE) opens the process, else its error
//   unplug INSTANCE    unplugs the device of that instance ID; ends with 0, with 1 when no such
//                      device is plugged in, else with 2
//   devices FILE       writes one line per present imaging-class interface: its path, node status
//                      and problem, the driver key's FriendlyName and the first hardware ID
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/prefix.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "testing/programs/BecomeUser.h"

namespace {

constexpr GUID kImagingClass = {0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};
constexpr long kLongestSleepMs = 60000;

std::string Narrow(const std::u16string& text) {
    return platform::Utf16ToUtf8(text);
}

std::ofstream OpenReport(const char* windowsPath) {
    return std::ofstream(platform::ToHostPath(platform::Utf8ToUtf16(windowsPath)), std::ios::binary);
}

std::string Variable(const char16_t* name) {
    return Narrow(platform::GetWindowsVariable(name).value_or(u"<unset>"));
}

int Report(int argc, char** argv, const char* file) {
    std::ofstream out = OpenReport(file);
    char folder[4096] = {};
    out << "cwd=" << (::getcwd(folder, sizeof folder) != nullptr ? folder : "?") << "\n";
    out << "Path=" << Variable(u"Path") << "\n";
    out << "KrnProbe=" << Variable(u"KrnProbe") << "\n";
    for (int i = 0; i < argc; ++i) {
        out << "arg=" << argv[i] << "\n";
    }
    return out.good() ? 0 : 1;
}

std::string FriendlyName(HDEVINFO set, SP_DEVINFO_DATA& device) {
    HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ);
    if (key == reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE)) {
        return "<no driver key>";
    }
    WCHAR name[260] = {};
    DWORD size = sizeof(name) - sizeof(WCHAR);
    DWORD type = 0;
    const LSTATUS status =
        RegQueryValueExW(key, u"FriendlyName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? Narrow(name) : "<no name>";
}

std::string FirstHardwareId(HDEVINFO set, SP_DEVINFO_DATA& device) {
    WCHAR ids[260] = {};
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID, nullptr,
                                           reinterpret_cast<BYTE*>(ids), sizeof(ids) - 2 * sizeof(WCHAR),
                                           nullptr)) {
        return "<no id>";
    }
    return Narrow(ids);
}

// The walk of the driver's scanner enumeration: a fresh set for every index, the detail read
// with the two-call protocol.
int Devices(const char* file) {
    std::ofstream out = OpenReport(file);
    for (DWORD index = 0; index < 64; ++index) {
        HDEVINFO set =
            SetupDiGetClassDevsW(&kImagingClass, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
        if (set == INVALID_HANDLE_VALUE) {
            return 2;
        }
        SP_DEVICE_INTERFACE_DATA entry{};
        entry.cbSize = sizeof(entry);
        DWORD required = 0;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &kImagingClass, index, &entry)) {
            const DWORD error = GetLastError();
            SetupDiDestroyDeviceInfoList(set);
            return error == ERROR_NO_MORE_ITEMS && out.good() ? 0 : 3;
        }
        if (SetupDiGetDeviceInterfaceDetailW(set, &entry, nullptr, 0, &required, nullptr) ||
            GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            return 4;
        }
        std::vector<BYTE> buffer(required);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof(device);
        if (!SetupDiGetDeviceInterfaceDetailW(set, &entry, detail, required, nullptr, &device)) {
            return 5;
        }
        ULONG status = 0;
        ULONG problem = 0;
        const CONFIGRET node = CM_Get_DevNode_Status(&status, &problem, device.DevInst, 0);
        out << Narrow(detail->DevicePath) << "|" << (node == CR_SUCCESS ? status : 0xFFFFFFFF) << "|"
            << problem << "|" << FriendlyName(set, device) << "|" << FirstHardwareId(set, device) << "\n";
        SetupDiDestroyDeviceInfoList(set);
    }
    return 6;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string mode = argv[i];
        const char* value = argv[i + 1];
        if (mode == "exit") {
            return std::atoi(value);
        }
        if (mode == "sleep") {
            const long ms = std::clamp(std::atol(value), 0L, kLongestSleepMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return 0;
        }
        if (mode == "report") {
            return Report(argc, argv, value);
        }
        // Before the mode it applies to: "user 65534 open 1234".
        if (mode == "user") {
            if (!test_programs::BecomeUser(value)) {
                return 200;
            }
            continue;
        }
        if (mode == "open") {
            HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::atol(value)));
            return process != nullptr ? 0 : static_cast<int>(GetLastError());
        }
        if (mode == "unplug") {
            if (platform::UnplugDevice(platform::Utf8ToUtf16(value))) {
                return 0;
            }
            return GetLastError() == ERROR_NOT_FOUND ? 1 : 2;
        }
        if (mode == "devices") {
            return Devices(value);
        }
    }
    return 100;
}
