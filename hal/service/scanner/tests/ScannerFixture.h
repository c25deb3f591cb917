// The scanner object in this process: scanlld.dll laid in the prefix's common-files folder and
// loaded by its bare name, a simulated scanner attached at a device path of its own with its
// power event set, and a service module of the test's that records what the objects ask of it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hal/service/scanner/CKRNHALScanner.h"
#include "hal/service/scanner/CKRNHALScannerObject.h"
#include "hal/service/scanner/IHALServiceModule.h"
#include "hal/service/scanner/connection/ParkedRequests.h"
#include "hal/service/scanner/connection/ScanInProgress.h"
#include "platform/atl/ccombstr.h"
#include "platform/ole32/remote/call_context.h"
#include "platform/win32.h"
#include "sim/device/SimulatedScanner.h"
#include "sim/program/ScannerPowerEvent.h"
#include "testing/platform/FreshPrefix.h"
#include "testing/support/FakeLogObject.h"

namespace halsvc_scanner_tests {

class TestServiceModule final : public IHALServiceModule {
public:
    void ReleaseScanner() override {}
    void CleanupDeadClients() override {
        lastSweepTick.store(GetTickCount64());
        ++iSweeps;
    }
    void RegisterClient(CKRNHALScanner* pScanner, DWORD dwProcessId) override {
        clients.emplace_back(pScanner, dwProcessId);
    }
    void UnregisterClient(CKRNHALScanner* pScanner) override;
    HALScannerIdentity GetScannerIdentity() override { return identity; }
    void AddScanner(CKRNHALScanner* pScanner) override { scanners.push_back(pScanner); }
    void RemoveScanner(CKRNHALScanner* pScanner) override;
    CScanInProgress& GetScanInProgress() override { return scan; }
    CParkedRequests& GetParkedRequests() override { return parked; }
    std::u16string GetFriendlyName() override { return friendlyName; }
    bool IsStopping() override {
        if (onStoppingAsked) {
            onStoppingAsked();
        }
        return bStopping;
    }

    HALScannerIdentity identity;
    CScanInProgress scan;
    CParkedRequests parked{&GetTickCount64};
    // Run whenever a call asks whether the service stops (a Read between its chunks).
    std::function<void()> onStoppingAsked;
    std::vector<CKRNHALScanner*> scanners;
    std::vector<std::pair<CKRNHALScanner*, DWORD>> clients;
    std::atomic<int> iSweeps{0};
    // The platform time of the latest sweep.
    std::atomic<ULONGLONG> lastSweepTick{0};
    std::u16string friendlyName;
    bool bStopping = false;
};

// A VARIANT cleared at the end of its scope.
struct Variant {
    Variant() { VariantInit(&v); }
    explicit Variant(VARTYPE vt, ULONG ulValue = 0) : Variant() {
        v.vt = vt;
        v.ulVal = ulValue;
    }
    ~Variant() { VariantClear(&v); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT v;
};

// A byte array VARIANT of the bytes.
void SetBytes(Variant& variant, const std::vector<BYTE>& bytes);

struct ControlAnswer {
    HRESULT hr = E_UNEXPECTED;
    std::u16string strOut;
    bool bHasOut = false;
};

// The answer of a call from another process, once it was sent: at once, or later by whoever took
// it.
struct SentAnswer {
    std::optional<HRESULT> hr;
};

// Runs call as a request of that caller from another process, which the object may answer later.
std::shared_ptr<SentAnswer> CallFromAnotherProcess(const platform::ComCaller& caller,
                                                   const std::function<HRESULT()>& call);

// A scanner object made directly, with the test's module as parent; released at its end.
struct ScannerDeleter {
    void operator()(CKRNHALScanner* pScanner) const { pScanner->Release(); }
};
using ScannerPtr = std::unique_ptr<CKRNHALScanner, ScannerDeleter>;

class ScannerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new HAL COM object for the test's module.
    IKRNHAL* MakeObject();
    ScannerPtr MakeScanner(const std::u16string& strLLDName = u"scanlld.dll");

    ControlAnswer Control(IKRNHAL* pHal, LONG lCC, const std::u16string* pstrIn = nullptr,
                          VARIANT* pvIn = nullptr, VARIANT* pvOut = nullptr);
    ControlAnswer Control(IKRNHALScannerBase& scanner, LONG lCC, const std::u16string* pstrIn = nullptr,
                          VARIANT* pvIn = nullptr, VARIANT* pvOut = nullptr);
    HRESULT Lock(IKRNHAL* pHal, DWORD dwTimeout = 0, LONG lPID = 4242);
    HRESULT Unlock(IKRNHAL* pHal);
    // The log lines written since the test began, as UTF-8.
    std::vector<std::string> Lines();
    bool Logged(const std::string& text);

    // Installs and registers the raster memory manager, and joins this thread to the
    // multithreaded apartment.
    void InstallRasterMemory();

    platform_tests::FreshPrefix prefix;
    testing_support::ScopedFakeLog log;
    TestServiceModule module;
    std::u16string path;
    std::shared_ptr<sim::SimulatedScanner> scanner;
    std::unique_ptr<scannersim::ScannerPowerEvent> power;
    std::vector<IKRNHAL*> objects;
    bool bComInitialised = false;
    // How fast the platform clock runs. Real time by default: the driver's data and device waits
    // must not fire while a loaded machine keeps the simulator from answering. A fixture whose
    // tests are about the service's own time-outs runs it faster.
    double clockSpeed = 1;
};

} // namespace halsvc_scanner_tests
