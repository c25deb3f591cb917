// readpath_bench [--sheets N] [--mode mono|gray|color] [--resolution DPI] [--rounds N] [--kills N]
//
// The read path side by side, in one run, on the same job (duplex sheets of the simulator's
// pattern, chunks of at most 262144 bytes, logging off, every byte checked against the pattern,
// set-up timed apart; in this process the sheets are drawn before the job, as a scanner's
// hardware would, the simulator program draws them as it feeds them):
//   0. the job's bytes copied chunk by chunk into a mapped view of a shared section (the limit);
//   1. the command layer alone (CEngineInterface) reading the job from a simulator in this process;
//   2. Read of the loaded scanlld.dll, the simulator in this process;
//   3. Read of the loaded scanlld.dll, the simulator program in another process;
//   4. the driver core's Read in this process, its metadata step timed;
//   5. IKRNHAL Read across processes: the installed HAL service reads from the simulator program
//      into this process's raster blocks, a sheet a call.
//   6. Read of the loaded scanlld.dll, the simulator in this process behind the emulated USB bus:
//      every transfer through libusb and the emulation's ioctls, so against way 2 it shows the
//      cost of the USB path itself (bench/run.sh runs the benchmark under umockdev-wrapper; without
//      it the way is reported as not run).
// It runs every way in each of several rounds and prints each way's best round: the rates, their
// ratios to the first, microseconds a chunk, and the share of Read's time spent on the chunks'
// metadata; then way 5 against the in-process Reads. Last, the time from killing a client that
// holds the lock (idle, and in the middle of a job) to another client's successful lock, the
// median and the worst of --kills rounds. Ratios, not absolute times, are what to compare between
// machines.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/CommandLayerRun.h"
#include "bench/DriverReadRun.h"
#include "bench/InProcessScanner.h"
#include "bench/LockReleaseRun.h"
#include "bench/MappedCopyRun.h"
#include "bench/MetadataTimedRun.h"
#include "bench/RunFigures.h"
#include "bench/ServedHal.h"
#include "bench/ServiceReadRun.h"
#include "bench/UsbBusScanner.h"
#include "lld/device/records/WindowRecords.h"
#include "platform/win32.h"
#include "tools/krnscan/ScanOptions.h"
#include "tools/krnscan/ScanProgram.h"
#include "tools/krnscan/ScanSettings.h"
#include "tools/krnscan/ScannerDriver.h"
#include "tools/scannerstack/SimulatedScanner.h"

namespace bench {
namespace {

// The ways by number (see the head of the file).
constexpr std::size_t kModuleInProcessWay = 2;
constexpr std::size_t kModuleSimulatorProcessWay = 3;
constexpr std::size_t kServiceWay = 5;
constexpr std::size_t kUsbBusWay = 6;

// Opens, locks and sets the job's options through the loaded module; false with the reason.
bool SetUpDriver(krnscan::ScannerDriver& driver, const std::u16string& path,
                 const krnscan::ScanOptions& options, RunFigures* figures) {
    const Clock::time_point start = Clock::now();
    std::u16string supported;
    std::string error;
    if (!driver.Open(path).Ok() || !driver.Lock(kLockTimeout).Ok() ||
        !driver.SupportedSettings(&supported).Ok()) {
        figures->failure = "the scanner cannot be opened and locked";
        return false;
    }
    const std::optional<std::u16string> settings =
        krnscan::ApplyScanOptions(supported, options, false, &error);
    if (!settings || !driver.SetCurrentSettings(*settings).Ok()) {
        figures->failure = settings ? "the driver refused the settings" : error;
        return false;
    }
    figures->setUpSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    return true;
}

void ReadThroughModule(krnscan::ScannerDriver& driver, const std::u16string& path,
                       const krnscan::ScanOptions& options, RunFigures* figures) {
    if (SetUpDriver(driver, path, options, figures)) {
        ReadJob([&](BYTE* pbyBuffer, SIZE_T stCapacity,
                    krnscan::DriverChunk* chunk) { return driver.Read(pbyBuffer, stCapacity, chunk); },
                figures);
        driver.Unlock();
    }
    driver.Close();
}

// The main windows the driver set for its job, as the device received them.
std::vector<sim::ReceivedWindow> MainWindows(sim::SimulatedScanner& scanner) {
    std::vector<sim::ReceivedWindow> windows;
    for (BYTE id : {WINDOW_ID_FRONT, WINDOW_ID_BACK}) {
        const std::vector<sim::ReceivedWindow> history = scanner.Received().WindowHistory();
        for (auto it = history.rbegin(); it != history.rend(); ++it) {
            if (it->id == id) {
                windows.push_back(*it);
                break;
            }
        }
    }
    return windows;
}

void Print(const std::vector<RunFigures>& runs) {
    const RunFigures& raw = runs.front();
    std::printf("%-44s %10s %7s %5s %9s %7s %8s %9s %7s %8s\n", "way", "bytes", "chunks", "sides", "MB/s",
                "ratio", "us/chunk", "MB/cpu-s", "ratio", "set-up s");
    for (const RunFigures& run : runs) {
        if (!run.failure.empty()) {
            std::printf("%-44s failed: %s\n", run.name.c_str(), run.failure.c_str());
            continue;
        }
        std::printf("%-44s %10llu %7u %5u %9.1f %7.3f %8.1f %9.1f %7.3f %8.3f\n", run.name.c_str(),
                    static_cast<unsigned long long>(run.bytes), run.chunks, run.sides,
                    run.BytesPerSecond() / 1e6,
                    raw.BytesPerSecond() > 0 ? run.BytesPerSecond() / raw.BytesPerSecond() : 0.0,
                    run.chunks > 0 ? 1e6 * run.readSeconds / run.chunks : 0.0, run.BytesPerCpuSecond() / 1e6,
                    raw.BytesPerCpuSecond() > 0 ? run.BytesPerCpuSecond() / raw.BytesPerCpuSecond() : 0.0,
                    run.setUpSeconds);
        if (run.metadataSeconds >= 0 && run.readSeconds > 0 && run.readCpuSeconds > 0 && run.chunks > 0) {
            std::printf("%-44s metadata: %.2f %% of Read's real time, %.2f %% of its processor time, %.1f us "
                        "a chunk (goal: at most 5 %%)\n",
                        "", 100 * run.metadataSeconds / run.readSeconds,
                        100 * run.metadataCpuSeconds / run.readCpuSeconds,
                        1e6 * run.metadataSeconds / run.chunks);
        }
    }
    std::printf("(processor time is this process's: for ways 3 and 5 it leaves out the simulator's and the "
                "service's processes)\n");
    const RunFigures& service = runs[kServiceWay];
    for (std::size_t way : {kModuleInProcessWay, kModuleSimulatorProcessWay}) {
        const RunFigures& local = runs[way];
        if (service.failure.empty() && local.failure.empty() && local.BytesPerSecond() > 0) {
            std::printf(
                "way %zu / way %zu (IKRNHAL Read across processes / Read in process): %.3f of the rate "
                "(goal: at least 0.8)\n",
                kServiceWay, way, service.BytesPerSecond() / local.BytesPerSecond());
        }
    }
}

// The USB path against the same module reading a simulator attached in this process.
void PrintUsbBus(const std::vector<RunFigures>& runs) {
    const RunFigures& usb = runs[kUsbBusWay];
    const RunFigures& local = runs[kModuleInProcessWay];
    if (usb.failure.empty() && local.failure.empty() && local.BytesPerSecond() > 0) {
        std::printf(
            "way %zu / way %zu (Read through libusb on the emulated bus / Read in process): %.3f of the "
            "rate, %.3f of the rate per processor second\n",
            kUsbBusWay, kModuleInProcessWay, usb.BytesPerSecond() / local.BytesPerSecond(),
            local.BytesPerCpuSecond() > 0 ? usb.BytesPerCpuSecond() / local.BytesPerCpuSecond() : 0.0);
    }
}

void PrintRelease(const ReleaseFigures& release) {
    if (!release.failure.empty()) {
        std::printf("lock of a killed client: failed: %s\n", release.failure.c_str());
    }
    std::printf(
        "lock of a killed client, kill to the next client's lock, of %zu rounds: idle median %.1f ms, worst "
        "%.1f ms; in a job median %.1f ms, worst %.1f ms (goal: within the 2000 ms sweep and one chunk)\n",
        release.idleMs.size(), Median(release.idleMs), Worst(release.idleMs), Median(release.scanMs),
        Worst(release.scanMs));
}

int Usage(const std::string& reason) {
    std::fprintf(stderr,
                 "readpath_bench: %s\nusage: readpath_bench [--sheets N] [--mode mono|gray|color] "
                 "[--resolution DPI] [--rounds N] [--kills N]\n",
                 reason.c_str());
    return 2;
}

// The instance id of a way's scanner in a round.
std::string Instance(unsigned round, unsigned way) {
    return "5&BENCH&" + std::to_string(round) + "&" + std::to_string(way);
}

// The main windows the driver sets for the job, from a job of one sheet that is not measured.
std::vector<sim::ReceivedWindow> JobWindows(krnscan::ScannerDriver& driver,
                                            const krnscan::ScanOptions& options, std::string* error) {
    InProcessScanner scanner(Instance(0, 0), 1);
    RunFigures figures;
    ReadThroughModule(driver, scanner.DevicePath(), options, &figures);
    *error = figures.failure;
    return MainWindows(scanner.Scanner());
}

// One round: each way once.
std::vector<RunFigures> RunRound(krnscan::ScannerDriver& driver, ServedHal& hal,
                                 const krnscan::ScanOptions& options,
                                 const std::vector<sim::ReceivedWindow>& windows, unsigned round) {
    std::vector<RunFigures> runs(7);
    runs[0].name = "0 memcpy into a mapped view";
    runs[1].name = "1 command layer, simulator in process";
    runs[2].name = "2 scanlld.dll Read, simulator in process";
    runs[3].name = "3 scanlld.dll Read, simulator in a process";
    runs[4].name = "4 driver core Read, metadata timed";
    runs[5].name = "5 IKRNHAL Read across processes";
    runs[6].name = "6 scanlld.dll Read, simulator on USB (libusb)";
    CopyIntoMappedView(options.sheets, windows, &runs[0]);
    {
        InProcessScanner scanner(Instance(round, 1), options.sheets, windows);
        ReadWithCommandLayer(scanner.DevicePath(), windows, &runs[1]);
    }
    {
        InProcessScanner scanner(Instance(round, 2), options.sheets, windows);
        ReadThroughModule(driver, scanner.DevicePath(), options, &runs[2]);
    }
    // Ways 3 and 5 read from the same simulator program, which keeps drawn sheets: each its own job.
    std::string error;
    if (hal.NextJob(&error)) {
        ReadThroughModule(driver, hal.DevicePath(), options, &runs[3]);
    } else {
        runs[3].failure = error;
    }
    {
        InProcessScanner scanner(Instance(round, 4), options.sheets, windows);
        ReadWithMetadataTimed(scanner.DevicePath(), options, &runs[4]);
    }
    if (hal.NextJob(&error)) {
        ReadThroughService(hal, options, &runs[5]);
    } else {
        runs[5].failure = error;
    }
    {
        UsbBusScanner scanner(round, options.sheets, windows);
        if (scanner.IsPlugged()) {
            ReadThroughModule(driver, scanner.DevicePath(), options, &runs[6]);
        } else {
            runs[6].failure = "not run: the emulated USB bus needs umockdev-wrapper";
        }
    }
    return runs;
}

// Each way's best round by processor time (the machine is shared: the others only show what else
// ran), or by real time for the ways whose work is mostly in other processes, and the first
// failure of a way.
void KeepBest(const std::vector<RunFigures>& round, std::vector<RunFigures>* best) {
    if (best->empty()) {
        *best = round;
        return;
    }
    for (std::size_t i = 0; i < round.size(); ++i) {
        RunFigures& kept = (*best)[i];
        const bool byRealTime = i == kModuleSimulatorProcessWay || i == kServiceWay;
        const bool better = byRealTime ? round[i].BytesPerSecond() > kept.BytesPerSecond()
                                       : round[i].BytesPerCpuSecond() > kept.BytesPerCpuSecond();
        if (kept.failure.empty() && (!round[i].failure.empty() || better)) {
            kept = round[i];
        }
    }
}

int Run(const krnscan::ScanOptions& options, unsigned rounds, unsigned kills) {
    std::string error;
    const std::unique_ptr<scannerstack::OwnPrefix> prefix =
        scannerstack::OwnPrefix::Make("krnscan", KRN_SCANLLD_MODULE, &error);
    if (prefix == nullptr || FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::fprintf(stderr, "readpath_bench: %s\n",
                     prefix == nullptr ? error.c_str() : "COM cannot be initialised");
        return 1;
    }
    std::vector<RunFigures> best;
    ReleaseFigures release;
    {
        const std::unique_ptr<ServedHal> hal = ServedHal::Start(krnscan::SheetArguments(options), &error);
        if (hal == nullptr) {
            std::fprintf(stderr, "readpath_bench: %s\n", error.c_str());
            return 1;
        }
        std::unique_ptr<krnscan::ScannerDriver> driver = krnscan::ScannerDriver::Load({}, &error);
        if (driver == nullptr) {
            std::fprintf(stderr, "readpath_bench: %s\n", error.c_str());
            return 1;
        }
        const std::vector<sim::ReceivedWindow> windows = JobWindows(*driver, options, &error);
        if (windows.size() != 2) {
            std::fprintf(stderr, "readpath_bench: the driver set no duplex windows %s\n", error.c_str());
            return 1;
        }
        for (unsigned round = 1; round <= rounds; ++round) {
            KeepBest(RunRound(*driver, *hal, options, windows, round), &best);
        }
        MeasureLockRelease(*hal, kills, &release);
    }
    CoUninitialize();
    std::printf("%u duplex sheets, %u dpi, the best of %u rounds\n", options.sheets, options.resolution,
                rounds);
    Print(best);
    PrintUsbBus(best);
    PrintRelease(release);
    for (const RunFigures& run : best) {
        // A way left out for want of the emulated bus did not fail.
        if (!run.failure.empty() && !run.failure.starts_with("not run")) {
            return 1;
        }
    }
    return release.failure.empty() ? 0 : 1;
}

} // namespace
} // namespace bench

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // The benchmark's defaults: three rounds of four duplex colour sheets at 200 dpi.
    std::vector<std::string> scanArguments = {"--simulate", "--sheets",     "4",  "--mode",
                                              "color",      "--resolution", "200"};
    unsigned rounds = 3;
    unsigned kills = 20;
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        const std::string& name = arguments[i];
        if ((name == "--rounds" || name == "--kills") && i + 1 < arguments.size()) {
            const std::string& value = arguments[i + 1];
            unsigned& count = name == "--rounds" ? rounds : kills;
            count = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
            if (count == 0 || count > 100 || value.find_first_not_of("0123456789") != std::string::npos) {
                return bench::Usage("bad value \"" + value + "\" for " + name);
            }
            continue;
        }
        if (name != "--sheets" && name != "--mode" && name != "--resolution") {
            return bench::Usage("unknown option \"" + name + "\"");
        }
        scanArguments.insert(scanArguments.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i),
                             arguments.begin() +
                                 static_cast<std::ptrdiff_t>(std::min(i + 2, arguments.size())));
    }
    std::string error;
    const std::optional<krnscan::ScanOptions> options = krnscan::ParseScanOptions(scanArguments, &error);
    if (!options) {
        return bench::Usage(error);
    }
    return bench::Run(*options, rounds, kills);
}
