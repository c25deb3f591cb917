// ReadThroughInprocHal: the in-process HAL opened from the driver key, locked and configured with the options
// (through SetCurrentSettings when the HAL says only that the driver refused), then read as ReadJob reads.
#include "bench/HalReadRun.h"

#include "bench/DriverReadRun.h"
#include "tools/krnscan/HalChunkSource.h"
#include "tools/krnscan/HalScanner.h"
#include "tools/krnscan/ScanSettings.h"
#include "tools/scannerstack/InstalledScanner.h"

namespace bench {
namespace {

// As krnscan's HAL way: a page of a few chunks a side fits.
constexpr ULONGLONG kBlockCount = 64;

// The settings through the pipeline-module face; the driver's own answer when the HAL says only
// that the driver refused.
krnscan::DriverAnswer Configure(krnscan::HalScanner& scanner, const std::u16string& settings) {
    const krnscan::DriverAnswer configured = scanner.Configure(settings);
    return configured.lCode == KRNHAL_E_LLD_FAILED ? scanner.SetCurrentSettings(settings) : configured;
}

bool SetUp(krnscan::HalScanner& scanner, const krnscan::ScanOptions& options, std::string* error) {
    std::u16string supported;
    if (!scanner.Lock(kLockTimeout).Ok() || !scanner.SupportedSettings(&supported).Ok()) {
        *error = "the in-process HAL cannot lock the scanner";
        return false;
    }
    const std::optional<std::u16string> settings =
        krnscan::ApplyScanOptions(supported, options, false, error);
    if (!settings) {
        return false;
    }
    if (!Configure(scanner, *settings).Ok()) {
        *error = "the in-process HAL refused the settings";
        return false;
    }
    return true;
}

} // namespace

void ReadThroughInprocHal(ServedHal& hal, const krnscan::ScanOptions& options, RunFigures* figures) {
    const Clock::time_point start = Clock::now();
    const std::optional<scannerstack::InstalledScanner> installed = scannerstack::ReadDriverKey(u"0000");
    if (!installed) {
        figures->failure = "the scanner's driver key is not there";
        return;
    }
    std::string error;
    std::unique_ptr<krnscan::HalScanner> scanner = krnscan::HalScanner::Open(*installed, &error);
    std::unique_ptr<krnscan::HalChunkSource> source =
        scanner != nullptr ? krnscan::HalChunkSource::Make(*scanner, kBlockCount, &error) : nullptr;
    if (source == nullptr || !SetUp(*scanner, options, &error)) {
        figures->failure = error;
        return;
    }
    figures->setUpSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    ReadJob([&](BYTE* pbyBuffer, SIZE_T stCapacity,
                krnscan::DriverChunk* chunk) { return source->Read(pbyBuffer, stCapacity, chunk); },
            figures, {hal.SimulatorPid(), hal.ServicePid()});
    scanner->Unlock();
}

} // namespace bench
