// MeasureLockRelease: rounds of a client that holds the lock and one that reads a job, each killed and the
// lock asked for until it comes free; and Median and Worst of the times.
#include "bench/LockReleaseRun.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/win32.h"
#include "sim/SimulatorChild.h"

namespace bench {
namespace {

// Real time a client may take to come up, and the dead one's lock to come free.
constexpr auto kClientLimit = std::chrono::seconds(20);
constexpr auto kFreeLimit = std::chrono::seconds(20);
// How long the reading client reads before it is killed.
constexpr auto kScanBeforeKill = std::chrono::milliseconds(200);
constexpr unsigned kSheetsPerKill = 500;

// One round: the client in its mode ("hold" or "read-job") until its ready line, the kill, and
// the lock asked for until it comes; the milliseconds, or a negative value with the reason.
double KillAndLock(IKRNHAL* pHAL, const char* mode, const char* ready, std::string* error) {
    sim::SimulatorChild client;
    if (!client.Start(KRN_HALSVC_CLIENT, {"0", mode}, error)) {
        return -1;
    }
    if (client.ReadLine(kClientLimit) != std::optional<std::string>(ready)) {
        *error = std::string("the ") + mode + " client did not come up";
        return -1;
    }
    if (mode == std::string("read-job")) {
        ::usleep(static_cast<useconds_t>(std::chrono::microseconds(kScanBeforeKill).count()));
    }
    const auto killed = std::chrono::steady_clock::now();
    client.Signal(SIGKILL);
    LONG lStatus = 0;
    HRESULT hr = E_FAIL;
    while ((hr = pHAL->LockScanner(static_cast<LONG>(GetCurrentProcessId()), &lStatus, 0)) != S_OK &&
           std::chrono::steady_clock::now() - killed < kFreeLimit) {
        ::usleep(200);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - killed).count();
    client.Wait(kClientLimit);
    if (hr != S_OK) {
        *error = std::string("the lock of a killed ") + mode + " client did not come free";
        return -1;
    }
    pHAL->UnlockScanner(&lStatus);
    return ms;
}

} // namespace

void MeasureLockRelease(ServedHal& hal, unsigned rounds, ReleaseFigures* figures) {
    IKRNHAL* pHAL = hal.NewObject(&figures->failure);
    if (pHAL == nullptr) {
        return;
    }
    if (HalControl(pHAL, KRNHAL_CC_OPEN) != S_OK) {
        figures->failure = "the service cannot open the scanner";
    }
    for (unsigned round = 0; round < rounds && figures->failure.empty(); ++round) {
        const double idle = KillAndLock(pHAL, "hold", "locked", &figures->failure);
        // Paper for far longer than the reading client reads before it is killed.
        if (idle < 0 || !hal.Load(kSheetsPerKill, &figures->failure)) {
            break;
        }
        figures->idleMs.push_back(idle);
        const double scan = KillAndLock(pHAL, "read-job", "reading", &figures->failure);
        if (scan < 0) {
            break;
        }
        figures->scanMs.push_back(scan);
    }
    HalControl(pHAL, KRNHAL_CC_CLOSE);
    pHAL->Release();
}

double Median(std::vector<double> times) {
    if (times.empty()) {
        return 0;
    }
    std::sort(times.begin(), times.end());
    const std::size_t middle = times.size() / 2;
    return times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
}

double Worst(const std::vector<double>& times) {
    return times.empty() ? 0 : *std::max_element(times.begin(), times.end());
}

} // namespace bench
