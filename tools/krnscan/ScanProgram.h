// The program's run: find (or plug in) the scanner, open and lock it, apply the options, scan the
// hopper, unlock and close; progress and the summary on standard output, errors as one line on
// standard error.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tools/krnscan/ScanOptions.h"
#include "tools/krnscan/SideReader.h"
#include "tools/scannerstack/SimulatedScanner.h"
#include "tools/scannerstack/StackInstallation.h"

namespace krnscan {

// Where the build put the simulator program, the driver module and, for the way through the HAL,
// the installer stand-in, the HAL service, the in-process HAL and the raster memory manager.
using BuiltPrograms = scannerstack::BuiltStack;

// The simulator's options for the job's sheets: duplex sheets, as many as asked, of the length asked.
std::vector<std::string> SheetArguments(const ScanOptions& options);
// The job's simulated scanner, its hopper loaded with the job's sheets.
scannerstack::SimulatedScannerSetup SimulatedScannerFor(const ScanOptions& options,
                                                        const BuiltPrograms& built);

// The job's simulated scanner started, the --sim-command commands sent to its control channel in
// order; null, with a one-line reason, when it does not come up or refuses a command.
std::unique_ptr<scannerstack::SimulatedScanner>
StartSimulatedScanner(const ScanOptions& options, const BuiltPrograms& built, std::string* error);

// What a scan needs of the way to an opened scanner.
struct ScannerAccess {
    std::function<DriverAnswer(DWORD dwTimeout)> lock;
    std::function<DriverAnswer()> unlock;
    std::function<DriverAnswer(std::u16string* settings)> supportedSettings;
    std::function<DriverAnswer(const std::u16string& settings)> setCurrentSettings;
    ChunkReader read;
};

// The scan of an opened scanner: lock, the options applied to its settings (or to the settings
// file's document, options.settingsDocument), the job, unlock; its exit code.
int ScanWithScanner(const ScannerAccess& access, const ScanOptions& options);

// The exit code of a job that ran to its end with a sheet the scanner flagged (a waited double
// feed, a folded corner).
constexpr int kExitFlaggedSheets = 3;

// One line on standard error; the exit code 1.
int Fail(const std::string& reason);
// note follows the reason (a refused open's cause).
int Fail(const char* what, const DriverAnswer& answer, const std::string& note = "");
// One line on standard error saying that the stop signal ended the run, and when; the exit code
// 128 + signal (130 for SIGINT, 143 for SIGTERM).
int Stopped(int signal, const std::string& when);

// The program's exit code: 0 when the job ran to its end. The settings file read and checked
// first, then through the HAL, or with options.direct through the driver.
int RunScanProgram(const ScanOptions& options, const BuiltPrograms& built);
// The way through the in-process HAL and the HAL service (HalScanProgram.cpp).
int RunHalScanProgram(const ScanOptions& options, const BuiltPrograms& built);

} // namespace krnscan
