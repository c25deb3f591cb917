// The scan program's own cost: a job of the simulated scanner at its instant pace run through
// the scan program's way (the in-process HAL and the service, side assembly, PNM files written on
// the writers' threads), timed as a whole and, side by side in the same run, the time spent in the
// HAL's reads. The program's time per sheet over the HAL's read time per sheet is what the
// program adds; a program that keeps up with its reads stays near 1.
//
//     krnscan_bench [--sheets N] [--mode mono|gray|color] [--resolution DPI] [--rounds N]
// (default: 10 sheets of colour at 200 dpi, 3 rounds)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tools/krnscan/HalChunkSource.h"
#include "tools/krnscan/HalScanner.h"
#include "tools/krnscan/ScanOptions.h"
#include "tools/krnscan/ScanProgram.h"
#include "tools/scannerstack/InstalledScanner.h"
#include "tools/scannerstack/SimulatedScanner.h"
#include "tools/scannerstack/StackInstallation.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr ULONGLONG kBlockCount = 64;
constexpr unsigned kMaxRounds = 20;

struct JobFigures {
    double jobSeconds = 0;
    double readSeconds = 0;
    double unlockSeconds = 0;
    int exitCode = 0;
};

// One job through the installed scanner: the whole job's time (from its first Read to its last
// file written, the final unlock left out) and the time inside the HAL's reads.
JobFigures TimedJob(const krnscan::InstalledScanner& installed, const krnscan::ScanOptions& options) {
    JobFigures figures;
    std::string error;
    std::unique_ptr<krnscan::HalScanner> scanner = krnscan::HalScanner::Open(installed, &error);
    std::unique_ptr<krnscan::HalChunkSource> source =
        scanner != nullptr ? krnscan::HalChunkSource::Make(*scanner, kBlockCount, &error) : nullptr;
    if (source == nullptr) {
        std::fprintf(stderr, "krnscan_bench: %s\n", error.c_str());
        figures.exitCode = 1;
        return figures;
    }
    krnscan::HalScanner* pScanner = scanner.get();
    krnscan::HalChunkSource* pSource = source.get();
    Clock::time_point firstRead{};
    const krnscan::ScannerAccess access{
        [pScanner](DWORD dwTimeout) { return pScanner->Lock(dwTimeout); },
        // The unlock that ends the job is the HAL's time, not the program's.
        [&figures, pScanner] {
            const Clock::time_point start = Clock::now();
            const krnscan::DriverAnswer answer = pScanner->Unlock();
            figures.unlockSeconds += std::chrono::duration<double>(Clock::now() - start).count();
            return answer;
        },
        [pScanner](std::u16string* settings) { return pScanner->SupportedSettings(settings); },
        [pScanner](const std::u16string& settings) { return pScanner->Configure(settings); },
        [&](BYTE* pbyBuffer, SIZE_T stCapacity, krnscan::DriverChunk* chunk) {
            const Clock::time_point start = Clock::now();
            if (firstRead == Clock::time_point{}) {
                firstRead = start;
            }
            const krnscan::DriverAnswer answer = pSource->Read(pbyBuffer, stCapacity, chunk);
            figures.readSeconds += std::chrono::duration<double>(Clock::now() - start).count();
            return answer;
        }};
    figures.exitCode = krnscan::ScanWithScanner(access, options);
    figures.jobSeconds =
        std::chrono::duration<double>(Clock::now() - firstRead).count() - figures.unlockSeconds;
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    unsigned rounds = 3;
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--rounds") {
            rounds = static_cast<unsigned>(std::min<unsigned long>(std::stoul(arguments[i + 1]), kMaxRounds));
            arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                            arguments.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            break;
        }
    }
    const std::filesystem::path output = std::filesystem::temp_directory_path() / "krnscan-bench-output";
    // The defaults first: the options given after them win.
    arguments.insert(arguments.begin(),
                     {"--simulate", "--sim-fast", "--sheets", "10", "--mode", "color", "--resolution", "200",
                      "--format", "pnm", "--output", output.string()});
    std::string error;
    std::optional<krnscan::ScanOptions> options = krnscan::ParseScanOptions(arguments, &error);
    if (!options) {
        std::fprintf(stderr, "krnscan_bench: %s\n", error.c_str());
        return 2;
    }
    const krnscan::BuiltPrograms built{KRN_BUILT_SCANNERSIM,
                                       KRN_BUILT_SCANLLD,
                                       KRN_BUILT_INSTALLER,
                                       KRN_BUILT_HALSVC,
                                       KRN_BUILT_HALINPROC,
                                       KRN_BUILT_RASTERMM,
                                       {},
                                       {}};
    // One hopper for all rounds: each round reloads it through the simulator's "refill".
    std::unique_ptr<scannerstack::SimulatedScanner> simulated =
        scannerstack::SimulatedScanner::Start(krnscan::SimulatedScannerFor(*options, built), &error);
    if (simulated == nullptr || !scannerstack::InstallStack(built, simulated->DevicePath(), &error)) {
        std::fprintf(stderr, "krnscan_bench: %s\n", error.c_str());
        return 1;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return 1;
    }
    int exitCode = 0;
    {
        const std::vector<krnscan::InstalledScanner> installed = krnscan::InstalledScanners();
        if (installed.empty()) {
            std::fprintf(stderr, "krnscan_bench: no scanner installed\n");
            exitCode = 1;
        }
        JobFigures best;
        for (unsigned round = 0; exitCode == 0 && round < rounds; ++round) {
            if (round != 0 && !simulated->Command("refill", &error)) {
                std::fprintf(stderr, "krnscan_bench: %s\n", error.c_str());
                exitCode = 1;
                break;
            }
            std::error_code ec;
            std::filesystem::remove_all(output, ec);
            const JobFigures figures = TimedJob(installed.front(), *options);
            exitCode = figures.exitCode;
            if (exitCode == 0 && (best.jobSeconds == 0 || figures.jobSeconds < best.jobSeconds)) {
                best = figures;
            }
        }
        if (exitCode == 0) {
            const double sheets = options->sheets;
            std::printf("%u duplex sheets, %u dpi, PNM, the best of %u rounds:\n", options->sheets,
                        options->resolution, rounds);
            std::printf("  krnscan's job   %8.1f ms a sheet\n", 1000 * best.jobSeconds / sheets);
            std::printf("  the HAL's reads %8.1f ms a sheet\n", 1000 * best.readSeconds / sheets);
            std::printf("  ratio           %8.2f (goal: at most 1.2)\n", best.jobSeconds / best.readSeconds);
        }
    }
    CoFreeUnusedLibraries();
    CoUninitialize();
    scannerstack::StopService();
    std::error_code ec;
    std::filesystem::remove_all(output, ec);
    return exitCode;
}
