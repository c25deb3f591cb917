// The program's run through the whole stack, as an imaging application scans: the in-process HAL
// created in this process forwards to the scanner's HAL service, which drives the driver. With
// --simulate the program first installs the stack for its simulated scanner into its own prefix,
// as the driver installation does on a device's arrival, and stops the service at the end.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/core/sqlite_connection.h"
#include "platform/text/text_helpers.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "tools/krnscan/HalChunkSource.h"
#include "tools/krnscan/HalScanner.h"
#include "tools/krnscan/HalSettings.h"
#include "tools/krnscan/InUseWait.h"
#include "tools/krnscan/ScanProgram.h"
#include "tools/krnscan/StopSignals.h"
#include "tools/scannerstack/PresentScanners.h"
#include "tools/scannerstack/SimulatedScanner.h"
#include "tools/scannerstack/StackInstallation.h"

namespace krnscan {
namespace {

// Blocks of the largest chunk each: a page of a few chunks a side fits, a longer one takes
// several reads.
constexpr ULONGLONG kBlockCount = 64;

// The installed scanners with their names, then each scanner plugged in without a HAL service of
// its own (a real one the bus watch found before or without its installation). An empty list is
// a failure with its reason, so that a script sees it.
int ListScanners(const std::vector<InstalledScanner>& scanners) {
    for (const InstalledScanner& scanner : scanners) {
        std::printf("%s\t%s\n", platform::Utf16ToUtf8(scanner.devicePath).c_str(),
                    platform::Utf16ToUtf8(scanner.friendlyName).c_str());
    }
    std::size_t listed = scanners.size();
    for (const std::u16string& path : scannerstack::PresentScanners()) {
        const bool bInstalled =
            std::any_of(scanners.begin(), scanners.end(), [&path](const InstalledScanner& scanner) {
                return platform::EqualsNoCase(scanner.devicePath, path);
            });
        if (!bInstalled) {
            std::printf("%s\t(no HAL service installed)\n", platform::Utf16ToUtf8(path).c_str());
            ++listed;
        }
    }
    if (listed != 0) {
        return 0;
    }
    if (const std::string problem = platform::PrefixDatabaseProblem(); !problem.empty()) {
        return Fail(problem);
    }
    return Fail("no scanner is installed or plugged in");
}

int ScanInstalled(const InstalledScanner& installed, const ScanOptions& options) {
    std::string error;
    InUseWait openWait;
    std::unique_ptr<HalScanner> scanner;
    for (;;) {
        HRESULT hrOpen = S_OK;
        scanner = HalScanner::Open(installed, &error, &hrOpen);
        if (scanner != nullptr || hrOpen != KRNHAL_E_BUSY || !openWait.Again()) {
            break;
        }
    }
    if (scanner == nullptr) {
        if (const int signal = StopSignalReceived(); signal != 0) {
            return Stopped(signal, "before scanning");
        }
        return Fail(error);
    }
    std::unique_ptr<HalChunkSource> source = HalChunkSource::Make(*scanner, kBlockCount, &error);
    if (source == nullptr) {
        return Fail(error);
    }
    HalScanner* pScanner = scanner.get();
    HalChunkSource* pSource = source.get();
    const ScannerAccess access{
        [pScanner, wait = InUseWait()](DWORD dwTimeout) mutable {
            for (;;) {
                const DriverAnswer locked = pScanner->Lock(wait.Left(dwTimeout));
                if (locked.lCode != KRNHAL_E_BUSY || !wait.Again()) {
                    return locked;
                }
            }
        },
        [pScanner] { return pScanner->Unlock(); },
        [pScanner](std::u16string* settings) { return pScanner->SupportedSettings(settings); },
        [pScanner](const std::u16string& settings) { return ConfigureThroughHal(*pScanner, settings); },
        [pSource](BYTE* pbyBuffer, SIZE_T stCapacity, DriverChunk* chunk) {
            return pSource->Read(pbyBuffer, stCapacity, chunk);
        }};
    return ScanWithScanner(access, options);
}

int ScanThroughHal(const ScanOptions& options) {
    const std::vector<InstalledScanner> scanners = InstalledScanners();
    if (options.list) {
        return ListScanners(scanners);
    }
    const std::u16string device = platform::Utf8ToUtf16(options.device);
    for (const InstalledScanner& scanner : scanners) {
        if (device.empty() || scanner.devicePath == device) {
            return ScanInstalled(scanner, options);
        }
    }
    // A registry or device database that cannot be read lists no scanner: say what is wrong.
    if (const std::string problem = platform::PrefixDatabaseProblem(); !problem.empty()) {
        return Fail(problem);
    }
    return Fail(device.empty() ? "no scanner with a HAL service is installed"
                               : "no scanner with a HAL service is installed at " + options.device);
}

} // namespace

int RunHalScanProgram(const ScanOptions& options, const BuiltPrograms& built) {
    std::string error;
    std::unique_ptr<scannerstack::SimulatedScanner> simulated;
    if (options.simulate) {
        simulated = StartSimulatedScanner(options, built, &error);
        if (simulated == nullptr || !scannerstack::InstallStack(built, simulated->DevicePath(), &error)) {
            return Fail(error);
        }
    }
    if (const int signal = StopSignalReceived(); signal != 0) {
        if (simulated != nullptr) {
            scannerstack::StopService();
        }
        return Stopped(signal, "before scanning");
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return Fail("COM cannot be initialised");
    }
    const int iExit = ScanThroughHal(options);
    CoFreeUnusedLibraries();
    CoUninitialize();
    if (simulated != nullptr) {
        scannerstack::StopService();
    }
    return iExit;
}

} // namespace krnscan
