// buttonapp --out <folder> [--duplex] [--mode bw|grey|colour] [--size <width>x<height>]
//           [--wait <milliseconds>]
//
// The button-launch application's stand-in: finds the hardware module of the button
// application's category in the prefix (KRN_PREFIX), selects its first unit and scans the feeder
// through IHardwareInterface into <folder>/pageN.png. With --wait it first creates the button
// events and the Configure event for the unit and waits for the HAL service to set one; the
// button's feed mode decides simplex or duplex. One line a step on standard output:
//   adapter {CLSID}            the module found
//   units <list>, unit <name>  the friendly-name list and the selected unit
//   waiting <event count>      the events exist
//   event SIMPLEX|DUPLEX F<n> [configure]   the press that came
//   page <n> sheet <s> side <d> <w>x<h> <path>
//   done <pages>
//   failed <reason>
// Exits 0 after a job, 1 when it failed, 2 for bad arguments, 3 when no press came in time.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/ole32/activation.h"
#include "platform/ole32/apartment.h"
#include "platform/text/unicode.h"
#include "platform/winapi/guid.h"
#include "tools/standins/buttonapp/AdapterCategory.h"
#include "tools/standins/buttonapp/AdapterSession.h"
#include "tools/standins/buttonapp/ButtonEvents.h"

namespace {

struct Options {
    buttonapp::JobSettings job;
    std::optional<DWORD> waitMs;
};

int Usage(const std::string& reason) {
    std::fprintf(stderr,
                 "buttonapp: %s\nusage: buttonapp --out <folder> [--duplex] [--mode bw|grey|colour] "
                 "[--size <width>x<height>] [--wait <milliseconds>]\n",
                 reason.c_str());
    return 2;
}

bool ParseNumber(const std::string& text, long max, long* value) {
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end == nullptr || *end != '\0' || number < 0 || number > max) {
        return false;
    }
    *value = number;
    return true;
}

std::optional<std::string> Parse(const std::vector<std::string>& arguments, Options* options) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "--duplex") {
            options->job.duplex = true;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            return name + " needs a value";
        }
        const std::string& value = arguments[++i];
        long number = 0;
        if (name == "--out") {
            options->job.outputFolder = value;
        } else if (name == "--mode") {
            if (value == "bw") {
                options->job.dataType = PLSCANMODE_BITONAL;
            } else if (value == "grey") {
                options->job.dataType = PLSCANMODE_GREY;
            } else if (value == "colour") {
                options->job.dataType = PLSCANMODE_COLOR;
            } else {
                return "--mode takes bw, grey or colour, not \"" + value + "\"";
            }
        } else if (name == "--size") {
            const size_t x = value.find('x');
            long width = 0;
            long height = 0;
            if (x == std::string::npos || !ParseNumber(value.substr(0, x), 20000, &width) ||
                !ParseNumber(value.substr(x + 1), 100000, &height) || width == 0 || height == 0) {
                return "--size takes <width>x<height>, not \"" + value + "\"";
            }
            options->job.width = static_cast<int32_t>(width);
            options->job.height = static_cast<int32_t>(height);
        } else if (name == "--wait") {
            if (!ParseNumber(value, 24L * 3600 * 1000, &number)) {
                return "--wait takes milliseconds, not \"" + value + "\"";
            }
            options->waitMs = static_cast<DWORD>(number);
        } else {
            return "unknown argument \"" + name + "\"";
        }
    }
    if (options->job.outputFolder.empty()) {
        return std::string("--out is required");
    }
    return std::nullopt;
}

int Run(const Options& options) {
    const std::vector<CLSID> modules = buttonapp::ClassesOfCategory(CATID_PL4HardwareModule);
    if (modules.empty()) {
        std::printf("failed no hardware module registered\n");
        return 1;
    }
    IHardwareInterface* adapter = nullptr;
    const HRESULT hr = CoCreateInstance(modules.front(), nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IHardwareInterface, reinterpret_cast<void**>(&adapter));
    if (FAILED(hr)) {
        std::printf("failed the module could not be created: 0x%08X\n", static_cast<unsigned>(hr));
        return 1;
    }
    std::printf("adapter %s\n", platform::Utf16ToUtf8(platform::FormatGuid(modules.front())).c_str());
    buttonapp::AdapterSession session(adapter, stdout);
    adapter->Release();
    const std::u16string unit = session.SelectFirstUnit();

    buttonapp::JobSettings job = options.job;
    if (options.waitMs) {
        GUID adapterClass{};
        session.Interface()->GetInterface(&adapterClass);
        buttonapp::ButtonEvents events(adapterClass, unit);
        std::string error;
        if (!events.IsValid(&error)) {
            std::printf("failed %s\n", error.c_str());
            return 1;
        }
        std::printf("waiting 19\n");
        std::fflush(stdout);
        const std::optional<buttonapp::ButtonPress> press = events.Wait(*options.waitMs);
        if (!press) {
            std::printf("failed no button press\n");
            return 3;
        }
        std::printf("event %s F%d%s\n", press->duplex ? "DUPLEX" : "SIMPLEX", press->function,
                    press->configure ? " configure" : "");
        std::fflush(stdout);
        job.duplex = press->duplex;
    }
    return session.RunJob(job) < 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (const std::optional<std::string> error =
            Parse(std::vector<std::string>(argv + 1, argv + argc), &options)) {
        return Usage(*error);
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::printf("failed COM could not be initialised\n");
        return 1;
    }
    const int code = Run(options);
    std::fflush(stdout);
    CoUninitialize();
    return code;
}
