// readpath_bench [--sheets N] [--mode mono|gray|color] [--resolution DPI] [--rounds N] [--kills N]
//                [--ways DIGITS]
//
// The read path side by side, in one run, on the same job (duplex sheets of the simulator's
// pattern, chunks of at most 262144 bytes, logging off, every byte checked against the pattern,
// set-up timed apart; the sheets are drawn before the reads that take them, in this process
// beforehand, in the simulator program when it feeds a sheet, ahead of the reads):
//   0. the job's bytes copied chunk by chunk into a mapped view of a shared section (the limit);
//   1. the command layer alone (CEngineInterface) reading the job from a simulator in this process;
//   2. Read of the loaded scanlld.dll, the simulator in this process;
//   3. Read of the loaded scanlld.dll, the simulator program in another process;
//   4. the driver core's Read in this process, each chunk's metadata taken through every step that
//      touches it (the driver's, the service's, the block descriptors', the client's), timed;
//   5. the HAL's Read across processes as krnscan makes it: the in-process HAL's face in this
//      process, the installed HAL service reading from the simulator program into raster blocks;
//   6. Read of the loaded scanlld.dll, the simulator in this process behind the emulated USB bus:
//      every transfer through libusb and the emulation's ioctls (bench/run.sh runs the benchmark
//      under umockdev-wrapper; without it the way is reported as not run).
// Every round runs each way once, in turn forwards and backwards, so that no way always follows the
// same one. It prints each way's medians of the rounds and their spread: the rate by real time,
// by the processor time of all the way's processes, microseconds and context switches a chunk,
// and the wake-ups (voluntary switches) a chunk of the way's most-woken process; then the fair pairs as
// ratios within each round, with their medians and spread against their goals; the machine's floors beside
// them (MachineFloors.h). Last, the time from killing a client that holds the lock (idle, and in the middle
// of a job) to another client's successful lock, the median and the worst of --kills rounds. Ratios, not
// absolute times, are what to compare between machines.
#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/CommandLayerRun.h"
#include "bench/DriverReadRun.h"
#include "bench/HalReadRun.h"
#include "bench/InProcessScanner.h"
#include "bench/LockReleaseRun.h"
#include "bench/MachineFloors.h"
#include "bench/MappedCopyRun.h"
#include "bench/MetadataTimedRun.h"
#include "bench/ProcessCounters.h"
#include "bench/RoundFigures.h"
#include "bench/RunFigures.h"
#include "bench/ServedHal.h"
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
constexpr std::size_t kWays = 7;
constexpr std::size_t kCommandLayerWay = 1;
constexpr std::size_t kModuleInProcessWay = 2;
constexpr std::size_t kModuleSimulatorProcessWay = 3;
constexpr std::size_t kMetadataWay = 4;
constexpr std::size_t kServiceWay = 5;
constexpr std::size_t kUsbBusWay = 6;
using WaySet = std::bitset<kWays>;
// At most this many wake-ups a chunk of any one process on the ways across processes.
constexpr double kMostSwitchesPerChunk = 4;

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

// others: the processes besides this one that the way runs in.
void ReadThroughModule(krnscan::ScannerDriver& driver, const std::u16string& path,
                       const krnscan::ScanOptions& options, RunFigures* figures,
                       const std::vector<pid_t>& others = {}) {
    if (SetUpDriver(driver, path, options, figures)) {
        ReadJob([&](BYTE* pbyBuffer, SIZE_T stCapacity,
                    krnscan::DriverChunk* chunk) { return driver.Read(pbyBuffer, stCapacity, chunk); },
                figures, others);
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

void Print(const RoundFigures& rounds) {
    rounds.PrintWays();
    rounds.PrintPair(kModuleInProcessWay, kCommandLayerWay, "Read / the command layer, in process", 0.9);
    rounds.PrintPair(kModuleSimulatorProcessWay, kModuleInProcessWay,
                     "Read, the simulator in another process / in process", 0.5);
    rounds.PrintPair(kServiceWay, kModuleSimulatorProcessWay,
                     "the HAL's Read through the in-process HAL / Read, the simulator in another process",
                     0.8);
    rounds.PrintPair(kUsbBusWay, kModuleInProcessWay,
                     "Read through libusb on the emulated bus / Read in process", 0);
    rounds.PrintMetadataShare(kMetadataWay, 5);
    rounds.PrintSwitches(kModuleSimulatorProcessWay, kMostSwitchesPerChunk);
    rounds.PrintSwitches(kServiceWay, kMostSwitchesPerChunk);
}

// One floor beside the median chunk of the way it bounds, and how often a chunk pays it.
void PrintFloor(const char* what, double micros, const RoundFigures& rounds, std::size_t way,
                const char* times) {
    if (micros < 0) {
        return;
    }
    std::printf("floor: %s %.1f us", what, micros);
    const Spread chunk = rounds.MicrosecondsPerChunk(way);
    if (chunk.valid && chunk.median > 0) {
        std::printf(", %.1f %% of way %zu's median chunk; %s", 100 * micros / chunk.median, way, times);
    }
    std::printf("\n");
}

// The Result load beside the metadata way's chunk (its steps load two texts a chunk: the service's
// Result and the client's share of the Operation), the round trip beside the chunk of the way across
// processes.
void PrintFloors(const MachineFloors& floors, const RoundFigures& rounds) {
    PrintFloor("a chunk's Result loaded into the XML store (libxml2)", floors.resultLoadMicros, rounds,
               kMetadataWay, "two such loads a chunk");
    PrintFloor("a round trip between two processes over a socket", floors.roundTripMicros, rounds,
               kModuleSimulatorProcessWay, "three such trips a command");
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
                 "[--resolution DPI] [--rounds N] [--kills N] [--ways DIGITS]\n",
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

// One chunk's Result text as the driver core hands it out, from a job of one sheet that is not
// measured; empty when the job failed.
std::u16string SampleResult(const krnscan::ScanOptions& options) {
    InProcessScanner scanner(Instance(0, 4), 1);
    RunFigures figures;
    std::u16string result;
    ReadWithMetadataTimed(scanner.DevicePath(), options, &figures, &result);
    return figures.failure.empty() ? result : std::u16string();
}

// One way of a round.
void RunWay(std::size_t way, krnscan::ScannerDriver& driver, ServedHal& hal,
            const krnscan::ScanOptions& options, const std::vector<sim::ReceivedWindow>& windows,
            unsigned round, RunFigures* run) {
    std::string error;
    switch (way) {
    case 0:
        CopyIntoMappedView(options.sheets, windows, run);
        return;
    case kCommandLayerWay: {
        InProcessScanner scanner(Instance(round, 1), options.sheets, windows);
        ReadWithCommandLayer(scanner.DevicePath(), windows, run);
        return;
    }
    case kModuleInProcessWay: {
        InProcessScanner scanner(Instance(round, 2), options.sheets, windows);
        ReadThroughModule(driver, scanner.DevicePath(), options, run);
        return;
    }
    // Ways 3 and 5 read from the same simulator program, which keeps drawn sheets: each its own job.
    case kModuleSimulatorProcessWay:
        if (hal.NextJob(&error)) {
            ReadThroughModule(driver, hal.DevicePath(), options, run, {hal.SimulatorPid()});
        } else {
            run->failure = error;
        }
        return;
    case kMetadataWay: {
        InProcessScanner scanner(Instance(round, 4), options.sheets, windows);
        ReadWithMetadataTimed(scanner.DevicePath(), options, run);
        return;
    }
    case kServiceWay:
        if (hal.NextJob(&error)) {
            ReadThroughInprocHal(hal, options, run);
        } else {
            run->failure = error;
        }
        return;
    case kUsbBusWay: {
        UsbBusScanner scanner(round, options.sheets, windows);
        if (scanner.IsPlugged()) {
            ReadThroughModule(driver, scanner.DevicePath(), options, run);
        } else {
            run->failure = "not run: the emulated USB bus needs umockdev-wrapper";
        }
        return;
    }
    default:
        return;
    }
}

// One round: each way once, forwards in odd rounds and backwards in even ones.
std::vector<RunFigures> RunRound(krnscan::ScannerDriver& driver, ServedHal& hal,
                                 const krnscan::ScanOptions& options,
                                 const std::vector<sim::ReceivedWindow>& windows, unsigned round,
                                 const WaySet& ways) {
    std::vector<RunFigures> runs(kWays);
    runs[0].name = "0 memcpy into a mapped view";
    runs[1].name = "1 command layer, simulator in process";
    runs[2].name = "2 scanlld.dll Read, simulator in process";
    runs[3].name = "3 scanlld.dll Read, simulator in a process";
    runs[4].name = "4 driver core Read, metadata steps timed";
    runs[5].name = "5 HAL Read through the in-process HAL";
    runs[6].name = "6 scanlld.dll Read, simulator on USB (libusb)";
    for (std::size_t i = 0; i < kWays; ++i) {
        const std::size_t way = round % 2 != 0 ? i : kWays - 1 - i;
        if (!ways.test(way)) {
            runs[way].failure = "not run: left out by --ways";
            continue;
        }
        RunWay(way, driver, hal, options, windows, round, &runs[way]);
    }
    return runs;
}

int Run(const krnscan::ScanOptions& options, unsigned roundCount, unsigned kills, const WaySet& ways) {
    std::string error;
    const std::unique_ptr<scannerstack::OwnPrefix> prefix =
        scannerstack::OwnPrefix::Make("krnscan", KRN_SCANLLD_MODULE, &error);
    if (prefix == nullptr || FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::fprintf(stderr, "readpath_bench: %s\n",
                     prefix == nullptr ? error.c_str() : "COM cannot be initialised");
        return 1;
    }
    RoundFigures rounds(kWays);
    ReleaseFigures release;
    MachineFloors floors;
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
        // A job that is not measured shows the served simulator the job's windows, so that it
        // draws the first sheet of every measured job ahead.
        RunFigures warmUp;
        if (hal->NextJob(&error)) {
            ReadThroughModule(*driver, hal->DevicePath(), options, &warmUp, {hal->SimulatorPid()});
        } else {
            warmUp.failure = error;
        }
        if (!warmUp.failure.empty()) {
            std::fprintf(stderr, "readpath_bench: %s\n", warmUp.failure.c_str());
            return 1;
        }
        for (unsigned round = 1; round <= roundCount; ++round) {
            rounds.Add(RunRound(*driver, *hal, options, windows, round, ways));
        }
        MeasureLockRelease(*hal, kills, &release);
        floors = MeasureMachineFloors(SampleResult(options));
    }
    CoUninitialize();
    std::printf("%u duplex sheets, %u dpi, %u rounds, the ways in turn forwards and backwards\n",
                options.sheets, options.resolution, roundCount);
    Print(rounds);
    PrintFloors(floors, rounds);
    PrintRelease(release);
    for (std::size_t way = 0; way < kWays; ++way) {
        // A way left out for want of the emulated bus did not fail.
        const std::string failure = rounds.Failure(way);
        if (!failure.empty() && !failure.starts_with("not run")) {
            return 1;
        }
    }
    return release.failure.empty() ? 0 : 1;
}

} // namespace
} // namespace bench

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // The benchmark's defaults: six rounds of four duplex colour sheets at 200 dpi, the simulator
    // without a real scanner's pace (its data is there as soon as a sheet is fed).
    std::vector<std::string> scanArguments = {"--simulate", "--sim-fast", "--sheets",     "4",
                                              "--mode",     "color",      "--resolution", "200"};
    unsigned rounds = 6;
    unsigned kills = 20;
    bench::WaySet ways;
    ways.set();
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        const std::string& name = arguments[i];
        if (name == "--ways" && i + 1 < arguments.size()) {
            // The ways to run, by their digits ("123"); the others are left out, to profile a few.
            const std::string& value = arguments[i + 1];
            ways.reset();
            for (const char digit : value) {
                if (digit < '0' || digit >= static_cast<char>('0' + bench::kWays)) {
                    return bench::Usage("bad value \"" + value + "\" for --ways");
                }
                ways.set(static_cast<std::size_t>(digit - '0'));
            }
            if (ways.none()) {
                return bench::Usage("--ways names no way");
            }
            continue;
        }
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
    return bench::Run(*options, rounds, kills, ways);
}
