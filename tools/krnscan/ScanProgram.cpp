#include "tools/krnscan/ScanProgram.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "tools/krnscan/OutputFolder.h"
#include "tools/krnscan/ScanJob.h"
#include "tools/krnscan/ScanSettings.h"
#include "tools/krnscan/ScannerDriver.h"
#include "tools/krnscan/StopSignals.h"
#include "tools/scannerstack/SimulatedScanner.h"

namespace krnscan {
namespace {

// How long the lock waits for another application to let go of the scanner.
constexpr DWORD kLockTimeout = 2000;

constexpr LONG kValueAdjusted = 0x800C;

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

int ListScanners(const std::vector<std::u16string>& paths) {
    for (const std::u16string& path : paths) {
        std::printf("%s\n", platform::Utf16ToUtf8(path).c_str());
    }
    return 0;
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

int Fail(const char* what, const DriverAnswer& answer) {
    return Fail(std::string(what) + ": " + platform::Utf16ToUtf8(answer.strDescription) + " (error " +
                std::to_string(answer.lCode) + ")");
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
    std::u16string supported;
    const DriverAnswer got = access.supportedSettings(&supported);
    if (!got.Ok()) {
        return Fail("cannot read the scanner's settings", got);
    }
    const std::optional<std::u16string> settings = ApplyScanOptions(supported, options, &error);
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
            if (bTerminal) {
                std::printf("sheet %u %s: %u x %u %s, %u dpi -> %s\n", meta.page,
                            meta.back ? "back" : "front", meta.width, meta.length,
                            meta.Jpeg() ? "jpeg" : ModeName(meta), meta.xResolution, path.c_str());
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
        return Stopped(StopSignalReceived(),
                       "after " + std::to_string(summary->sheets) + " sheet" +
                           (summary->sheets == 1 ? "" : "s") + ", the " + std::to_string(summary->sides) +
                           " side" + (summary->sides == 1 ? "" : "s") + " read kept in " + options.output);
    }
    std::printf("krnscan: scanned %u sheet%s, %u side%s (%llu bytes) into %s\n", summary->sheets,
                summary->sheets == 1 ? "" : "s", summary->sides, summary->sides == 1 ? "" : "s",
                static_cast<unsigned long long>(summary->bytes), options.output.c_str());
    return 0;
}

std::vector<std::string> SheetArguments(const ScanOptions& options) {
    std::vector<std::string> arguments;
    if (options.sheets == 0) {
        return arguments;
    }
    arguments = {"--sheets", std::to_string(options.sheets), "--duplex"};
    if (options.pageLength != 0) {
        // The simulator takes lengths in the device's 1/1200 inch.
        arguments.insert(arguments.end(), {"--page-length", std::to_string(options.pageLength * 12 / 10)});
    }
    return arguments;
}

scannerstack::SimulatedScannerSetup SimulatedScannerFor(const ScanOptions& options,
                                                        const BuiltPrograms& built) {
    return {built.simulator, built.driver, "krnscan", "5&KRNSCAN&0&1", SheetArguments(options)};
}

int RunScanProgram(const ScanOptions& options, const BuiltPrograms& built) {
    if (!options.direct) {
        return RunHalScanProgram(options, built);
    }
    std::string error;
    std::unique_ptr<scannerstack::SimulatedScanner> simulated;
    if (options.simulate) {
        simulated = scannerstack::SimulatedScanner::Start(SimulatedScannerFor(options, built), &error);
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
                iExit =
                    opened.Ok()
                        ? ScanWithScanner(DriverAccess(*driver), options)
                        : Fail(("cannot open the scanner " + platform::Utf16ToUtf8(device)).c_str(), opened);
                driver->Close();
            }
        }
    }
    CoUninitialize();
    return iExit;
}

} // namespace krnscan
