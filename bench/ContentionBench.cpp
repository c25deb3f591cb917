// contention_bench [--clients N] [--rounds N] [--kills N]: the HAL service under competing and
// vanishing clients, side by side in one run. Clients threads of this process each repeat open,
// LockScanner(100), unlock and close with 20 ms pauses until each has had the scanner --rounds
// times: the longest wait of any client between two of its turns (goal: at most 2 s). A client
// process reads a job whose paper comes only after a long feed delay, is killed while the service
// waits in the driver's feed wait, and this process opens and locks as soon as it can: the time
// from the kill to that lock (goal: at most the sweep's 2000 ms plus 1 s). Times are real
// milliseconds. A program run by hand, never by the test suite.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/LockReleaseRun.h"
#include "bench/ServedHal.h"
#include "interfaces/KRNHAL.h"
#include "interfaces/KRNHALRemote.h"
#include "interfaces/KRNIdentifiers.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/apartment.h"
#include "platform/win32.h"
#include "sim/SimulatorChild.h"
#include "tools/scannerstack/SimulatedScanner.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kFeedDelayMs = 8000;
constexpr DWORD kRetryLockMs = 100;
constexpr DWORD kRetryPauseMs = 20;
// Tries of one retrying client at most, and real time a step may take.
constexpr unsigned kMaxTries = 100000;
constexpr auto kStepLimit = std::chrono::seconds(20);

double Ms(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// One retrying client: its longest wait between turns, or a negative value when it did not get
// all its turns.
double RetryingClient(unsigned rounds) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return -1;
    }
    std::string error;
    IKRNHAL* pHAL = nullptr;
    const HRESULT hr = CoCreateInstance(kKRNHALServiceClasses[0], nullptr, CLSCTX_LOCAL_SERVER, IID_IKRNHAL,
                                        reinterpret_cast<void**>(&pHAL));
    double longest = 0;
    unsigned got = 0;
    if (SUCCEEDED(hr)) {
        auto since = Clock::now();
        for (unsigned i = 0; i < kMaxTries && got < rounds; ++i) {
            LONG lStatus = 0;
            if (HalControl(pHAL, KRNHAL_CC_OPEN) == S_OK &&
                pHAL->LockScanner(static_cast<LONG>(GetCurrentProcessId()), &lStatus, kRetryLockMs) == S_OK) {
                longest = std::max(longest, Ms(Clock::now() - since));
                ++got;
                pHAL->UnlockScanner(&lStatus);
                since = Clock::now();
            }
            HalControl(pHAL, KRNHAL_CC_CLOSE);
            Sleep(kRetryPauseMs);
        }
        pHAL->Release();
    }
    CoUninitialize();
    return got == rounds ? longest : -1;
}

double LongestRetryWait(unsigned clients, unsigned rounds, std::string* error) {
    std::vector<double> waits(clients, -1);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < clients; ++i) {
        threads.emplace_back([&waits, i, rounds] { waits[i] = RetryingClient(rounds); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (std::any_of(waits.begin(), waits.end(), [](double wait) { return wait < 0; })) {
        *error = "a retrying client did not get all its turns";
        return -1;
    }
    return *std::max_element(waits.begin(), waits.end());
}

// A reading client killed in its feed wait; the time to the next open and lock, or negative.
double KilledInFeedWait(ServedHal& hal, std::string* error) {
    if (!hal.Load(2, error) || !hal.Ask("feed-delay " + std::to_string(kFeedDelayMs), error)) {
        return -1;
    }
    IKRNHAL* pHAL = hal.NewObject(error);
    if (pHAL == nullptr) {
        return -1;
    }
    sim::SimulatorChild client;
    double ms = -1;
    if (!client.Start(KRN_HALSVC_CLIENT, {"0", "read-job"}, error) ||
        client.ReadLine(kStepLimit) != std::optional<std::string>("reading")) {
        *error = "the reading client did not come up";
    } else {
        // Its Read runs once other objects' opens are refused for it.
        const auto start = Clock::now();
        while (HalControl(pHAL, KRNHAL_CC_OPEN) != KRNHAL_E_BUSY && Clock::now() - start < kStepLimit) {
            ::usleep(1000);
        }
        const auto killed = Clock::now();
        client.Signal(SIGKILL);
        LONG lStatus = 0;
        HRESULT hr = E_FAIL;
        while (Clock::now() - killed < kStepLimit &&
               (HalControl(pHAL, KRNHAL_CC_OPEN) != S_OK ||
                (hr = pHAL->LockScanner(static_cast<LONG>(GetCurrentProcessId()), &lStatus, kFeedDelayMs)) !=
                    S_OK)) {
            ::usleep(1000);
        }
        if (hr == S_OK) {
            ms = Ms(Clock::now() - killed);
            pHAL->UnlockScanner(&lStatus);
        } else {
            *error = "the killed client's scanner did not come free";
        }
        client.Wait(kStepLimit);
    }
    HalControl(pHAL, KRNHAL_CC_CLOSE);
    pHAL->Release();
    hal.Ask("feed-delay 0", error);
    return ms;
}

unsigned Option(int argc, char** argv, const char* name, unsigned fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            return static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
        }
    }
    return fallback;
}

} // namespace
} // namespace bench

int main(int argc, char** argv) {
    const unsigned clients = bench::Option(argc, argv, "--clients", 6);
    const unsigned rounds = bench::Option(argc, argv, "--rounds", 5);
    const unsigned kills = bench::Option(argc, argv, "--kills", 3);
    std::string error;
    const std::unique_ptr<scannerstack::OwnPrefix> prefix =
        scannerstack::OwnPrefix::Make("contention", KRN_SCANLLD_MODULE, &error);
    if (prefix == nullptr || FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) ||
        !krn_interfaces::RegisterKRNHALRemoting()) {
        std::fprintf(stderr, "contention_bench: %s\n",
                     prefix == nullptr ? error.c_str() : "COM cannot be initialised");
        return 1;
    }
    std::vector<double> retryWaits;
    std::vector<double> killTimes;
    {
        const std::unique_ptr<bench::ServedHal> hal =
            bench::ServedHal::Start({"--sheets", "2", "--duplex"}, &error);
        if (hal == nullptr) {
            std::fprintf(stderr, "contention_bench: %s\n", error.c_str());
            return 1;
        }
        for (unsigned round = 0; round < kills && error.empty(); ++round) {
            const double wait = bench::LongestRetryWait(clients, rounds, &error);
            const double kill = error.empty() ? bench::KilledInFeedWait(*hal, &error) : -1;
            if (wait >= 0 && kill >= 0) {
                retryWaits.push_back(wait);
                killTimes.push_back(kill);
            }
        }
    }
    CoUninitialize();
    if (!error.empty()) {
        std::fprintf(stderr, "contention_bench: %s\n", error.c_str());
    }
    std::printf("%-58s %9s %9s %9s\n", "measure", "median ms", "worst ms", "goal ms");
    std::printf("%-58s %9.0f %9.0f %9d\n",
                ("longest wait of " + std::to_string(clients) + " retrying clients").c_str(),
                bench::Median(retryWaits), bench::Worst(retryWaits), 2000);
    std::printf("%-58s %9.0f %9.0f %9d\n", "kill in a feed wait to the next client's lock",
                bench::Median(killTimes), bench::Worst(killTimes), 3000);
    return error.empty() ? 0 : 1;
}
