// The run common to both ways: the settings file read first, the scan with a locked scanner (options applied,
// progress, summary and exit code), the simulated scanner's arguments and start, and the run straight through
// the driver (--direct).
#include "tools/krnscan/ScanProgram.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "interfaces/ScanLLDResults.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "tools/krnscan/OutputFolder.h"
#include "tools/krnscan/ScanJob.h"
#include "tools/krnscan/ScanSettings.h"
#include "tools/krnscan/ScannerDriver.h"
#include "tools/krnscan/SettingsFile.h"
#include "tools/krnscan/StopSignals.h"
#include "tools/scannerstack/InprocHal.h"
#include "tools/scannerstack/SimulatedScanner.h"

namespace krnscan {
namespace {

// How long the lock waits for another application to let go of the scanner.
constexpr DWORD kLockTimeout = 2000;

constexpr LONG kValueAdjusted = 0x800C;

// A real sheet-fed scanner's pace for the simulator: about 60 sheets a minute (a sheet's first
// data some 0.7 s after its feed) and each side's data at 15 bytes a microsecond, 30 MB/s for a
// duplex sheet's two sides together. That is slower than the host reads, so a sheet's data trail
// its reads and the driver hands out the two sides by turns, as with a real device.
constexpr unsigned kRealFeedDelay = 700;
constexpr unsigned kRealArrivalRate = 15000;

const char* ModeName(const ChunkMetadata& meta) {
    switch (meta.bitsPerPixel) {
    case 1:
        return "mono";
    case 8:
        return "gray";
    default:
        return "color";
    }
}

// "3 sheets", "1 side".
std::string Counted(unsigned count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// "  [double feed: <the driver's text>]" for a side of a flagged sheet; empty for a good one.
std::string SheetConditionText(const ChunkMetadata& meta) {
    if (meta.errorCode == 0) {
        return {};
    }
    const char* what = meta.errorCode == 70   ? "double feed"
                       : meta.errorCode == 72 ? "folded corner"
                                              : nullptr;
    std::string text = what != nullptr ? what : "condition " + std::to_string(meta.errorCode);
    if (!meta.description.empty()) {
        text += ": " + platform::Utf16ToUtf8(meta.description);
    }
    return "  [" + text + "]";
}

// An empty list is a failure with its reason, so that a script sees it.
int ListScanners(const std::vector<std::u16string>& paths) {
    for (const std::u16string& path : paths) {
        std::printf("%s\n", platform::Utf16ToUtf8(path).c_str());
    }
    return paths.empty() ? Fail("the driver lists no scanner") : 0;
}

ScannerAccess DriverAccess(ScannerDriver& driver) {
    return {[&driver](DWORD dwTimeout) { return driver.Lock(dwTimeout); },
            [&driver] { return driver.Unlock(); },
            [&driver](std::u16string* settings) { return driver.SupportedSettings(settings); },
            [&driver](const std::u16string& settings) { return driver.SetCurrentSettings(settings); },
            [&driver](BYTE* pbyBuffer, SIZE_T stCapacity, DriverChunk* chunk) {
                return driver.Read(pbyBuffer, stCapacity, chunk);
            }};
}

} // namespace

int Fail(const std::string& reason) {
    std::fprintf(stderr, "krnscan: %s\n", reason.c_str());
    return 1;
}

int Stopped(int signal, const std::string& when) {
    std::fprintf(stderr, "krnscan: stopped by %s %s\n", StopSignalName(signal), when.c_str());
    return 128 + signal;
}

int Fail(const char* what, const DriverAnswer& answer, const std::string& note) {
    return Fail(std::string(what) + ": " + platform::Utf16ToUtf8(answer.strDescription) + " (error " +
                std::to_string(answer.lCode) + ")" + note);
}

int ScanWithScanner(const ScannerAccess& access, const ScanOptions& options) {
    // Before the scanner is taken: a folder that takes no file must not cost a fed sheet.
    std::string error;
    if (!PrepareOutputFolder(options.output, &error)) {
        return Fail(error);
    }
    if (const int signal = StopSignalReceived(); signal != 0) {
        return Stopped(signal, "before scanning");
    }
    const DriverAnswer locked = access.lock(kLockTimeout);
    if (!locked.Ok()) {
        return Fail("cannot lock the scanner", locked);
    }
    std::u16string document = options.settingsDocument;
    if (options.settingsFile.empty()) {
        if (const DriverAnswer got = access.supportedSettings(&document); !got.Ok()) {
            return Fail("cannot read the scanner's settings", got);
        }
    }
    const std::optional<std::u16string> settings =
        ApplyScanOptions(document, options, !options.settingsFile.empty(), &error);
    if (!settings) {
        return Fail(error);
    }
    const DriverAnswer set = access.setCurrentSettings(*settings);
    if (set.lCode == kValueAdjusted) {
        std::fprintf(stderr, "krnscan: note: %s\n", platform::Utf16ToUtf8(set.strDescription).c_str());
    } else if (!set.Ok()) {
        return Fail("the scanner refused the settings", set);
    }
    const bool bTerminal = ::isatty(STDOUT_FILENO) != 0;
    ScanJob job(
        access.read, options,
        [bTerminal](const ChunkMetadata& meta, const std::string& path) {
            // A flagged sheet's sides are told also when no one watches the terminal: the
            // files alone would pass them for good ones.
            if (bTerminal || meta.errorCode != 0) {
                std::printf("sheet %u %s: %u x %u %s, %u dpi -> %s%s\n", meta.page,
                            meta.back ? "back" : "front", meta.width, meta.length,
                            meta.Jpeg() ? "jpeg" : ModeName(meta), meta.xResolution, path.c_str(),
                            SheetConditionText(meta).c_str());
                std::fflush(stdout);
            }
        },
        [] { return StopSignalReceived() != 0; });
    const std::optional<ScanSummary> summary = job.Run(&error);
    // Also after a stop: the unlock ends the job at the driver, which feeds no further sheet.
    access.unlock();
    if (!summary) {
        return Fail(error);
    }
    if (summary->stopped) {
        return Stopped(StopSignalReceived(), "after " + Counted(summary->sheets, "sheet") + ", the " +
                                                 Counted(summary->sides, "side") + " read kept in " +
                                                 options.output);
    }
    if (!summary->controlSheet.empty()) {
        std::printf("krnscan: the control sheet %s ended the job after %s\n", summary->controlSheet.c_str(),
                    Counted(summary->sheets, "sheet").c_str());
    }
    std::printf("krnscan: scanned %s, %s (%llu bytes) into %s\n", Counted(summary->sheets, "sheet").c_str(),
                Counted(summary->sides, "side").c_str(), static_cast<unsigned long long>(summary->bytes),
                options.output.c_str());
    if (summary->flaggedSheets != 0) {
        std::printf("krnscan: %s flagged by the scanner (see above): check %s\n",
                    Counted(summary->flaggedSheets, "sheet").c_str(),
                    summary->flaggedSheets == 1 ? "it" : "them");
        return kExitFlaggedSheets;
    }
    return 0;
}

std::vector<std::string> SheetArguments(const ScanOptions& options) {
    std::vector<std::string> arguments;
    if (!options.simFast) {
        arguments = {"--feed-delay", std::to_string(kRealFeedDelay), "--rate",
                     std::to_string(kRealArrivalRate)};
    }
    if (options.sheets == 0) {
        return arguments;
    }
    arguments.insert(arguments.end(), {"--sheets", std::to_string(options.sheets), "--duplex"});
    if (options.pageLength != 0) {
        // The simulator takes lengths in the device's 1/1200 inch.
        arguments.insert(arguments.end(), {"--page-length", std::to_string(options.pageLength * 12 / 10)});
    }
    return arguments;
}

scannerstack::SimulatedScannerSetup SimulatedScannerFor(const ScanOptions& options,
                                                        const BuiltPrograms& built) {
    // Through the HAL the device is installed as its own service's; the driver alone needs none.
    return {built.simulator,
            built.driver,
            "krnscan",
            "5&KRNSCAN&0&1",
            SheetArguments(options),
            options.direct ? std::string() : built.installer};
}

std::unique_ptr<scannerstack::SimulatedScanner>
StartSimulatedScanner(const ScanOptions& options, const BuiltPrograms& built, std::string* error) {
    std::unique_ptr<scannerstack::SimulatedScanner> simulated =
        scannerstack::SimulatedScanner::Start(SimulatedScannerFor(options, built), error);
    for (const std::string& command : options.simCommands) {
        if (simulated != nullptr && !simulated->Command(command, error)) {
            simulated.reset();
        }
    }
    return simulated;
}

namespace {

int RunDirectScanProgram(const ScanOptions& options, const BuiltPrograms& built) {
    std::string error;
    std::unique_ptr<scannerstack::SimulatedScanner> simulated;
    if (options.simulate) {
        simulated = StartSimulatedScanner(options, built, &error);
        if (simulated == nullptr) {
            return Fail(error);
        }
    }
    if (const int signal = StopSignalReceived(); signal != 0) {
        return Stopped(signal, "before scanning");
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return Fail("COM cannot be initialised");
    }
    int iExit = 0;
    {
        std::unique_ptr<ScannerDriver> driver = ScannerDriver::Load(built.driver, &error);
        if (driver == nullptr) {
            iExit = Fail(error);
        } else {
            std::vector<std::u16string> paths;
            const DriverAnswer listed = driver->ListScanners(&paths);
            std::u16string device = platform::Utf8ToUtf16(options.device);
            if (!listed.Ok()) {
                iExit = Fail("cannot list the scanners", listed);
            } else if (options.list) {
                iExit = ListScanners(paths);
            } else if (device.empty() && paths.empty()) {
                iExit = Fail("no scanner found");
            } else {
                device = device.empty() ? paths.front() : device;
                const DriverAnswer opened = driver->Open(device);
                // A scanner that cannot be connected to may be held outside the prefix: its
                // owner names the node.
                const std::string note = opened.lCode == LLD_CANNOT_CONNECT
                                             ? scannerstack::OpenRefusalNote(device)
                                             : std::string();
                iExit = opened.Ok()
                            ? ScanWithScanner(DriverAccess(*driver), options)
                            : Fail(("cannot open the scanner " + platform::Utf16ToUtf8(device)).c_str(),
                                   opened, note);
                driver->Close();
            }
        }
    }
    CoUninitialize();
    return iExit;
}

} // namespace

int RunScanProgram(const ScanOptions& given, const BuiltPrograms& built) {
    // Every input file is read and checked before anything starts: a file that cannot be used
    // costs no simulator, no service and no lock, and a FIFO cannot hold the scanner.
    ScanOptions options = given;
    if (!options.settingsFile.empty()) {
        std::string error;
        std::optional<std::u16string> document = ReadSettingsFile(options.settingsFile, &error);
        if (!document) {
            return Fail(error);
        }
        options.settingsDocument = std::move(*document);
    }
    return options.direct ? RunDirectScanProgram(options, built) : RunHalScanProgram(options, built);
}

} // namespace krnscan
