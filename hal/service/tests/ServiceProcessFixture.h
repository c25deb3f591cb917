// The installed HAL service across real processes, for the tests that drive it: this process is
// its client, the simulator program serves the scanner, and the service runs as the prefix's
// service manager starts it. A test binary that includes this defines KRN_SCANLLD_MODULE,
// KRN_SCANNERSIM and what testing/stack/HalServiceInstall.h needs.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/KRNHAL.h"
#include "interfaces/KRNHALRemote.h"
#include "interfaces/KRNIdentifiers.h"
#include "platform/advapi32/service_manager.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/apartment.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "testing/platform/BlockedThread.h"
#include "testing/platform/FreshPrefix.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/sim/SimulatorProcess.h"
#include "testing/stack/HalServiceRun.h"
#include "testing/stack/ScanLLDModule.h"
#include "testing/stack/ServedScanner.h"

namespace service_process {

inline constexpr char16_t kServiceName[] = u"ZH_0000_0";
// A client's lock wait where it must get the scanner: the service's button thread holds the
// device for moments every poll period.
inline constexpr DWORD kSharedLockWaitMs = 5000;
// Real time a local server may take to end.
inline constexpr auto kEndLimit = std::chrono::seconds(20);

struct Answer {
    HRESULT hr = E_FAIL;
    std::u16string text;
};

// One IKRNHAL Control call with typed VARIANTs.
inline Answer Control(IKRNHAL* pHAL, LONG lCC, const std::u16string& in = u"", VARIANT* pvIn = nullptr,
                      VARIANT* pvOut = nullptr) {
    VARIANT emptyIn{};
    VARIANT emptyOut{};
    BSTR strIn = SysAllocStringLen(in.data(), static_cast<UINT>(in.size()));
    BSTR strOut = nullptr;
    Answer answer;
    answer.hr = pHAL->Control(lCC, strIn, &strOut, pvIn != nullptr ? pvIn : &emptyIn,
                              pvOut != nullptr ? pvOut : &emptyOut);
    answer.text.assign(strOut == nullptr ? u"" : strOut, SysStringLen(strOut));
    SysFreeString(strIn);
    SysFreeString(strOut);
    return answer;
}

inline HRESULT Lock(IKRNHAL* pHAL, DWORD dwTimeout) {
    LONG lStatus = -1;
    return pHAL->LockScanner(static_cast<LONG>(GetCurrentProcessId()), &lStatus, dwTimeout);
}

inline HRESULT Unlock(IKRNHAL* pHAL) {
    LONG lStatus = -1;
    return pHAL->UnlockScanner(&lStatus);
}

// The end of a client's turn: the scanner given back and the object closed.
inline void UnlockAndClose(IKRNHAL* pHAL) {
    EXPECT_EQ(Unlock(pHAL), S_OK);
    EXPECT_EQ(Control(pHAL, KRNHAL_CC_CLOSE).hr, S_OK);
}

// A COM apartment of the calling thread, with IKRNHAL's proxy registered.
class Apartment {
public:
    Apartment() {
        m_ok = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) &&
               krn_interfaces::RegisterKRNHALRemoting();
    }
    ~Apartment() { CoUninitialize(); }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;
    bool Ok() const { return m_ok; }

private:
    bool m_ok = false;
};

inline IKRNHAL* CreateHAL() {
    IKRNHAL* pHAL = nullptr;
    const HRESULT hr = CoCreateInstance(kKRNHALServiceClasses[0], nullptr, CLSCTX_LOCAL_SERVER, IID_IKRNHAL,
                                        reinterpret_cast<void**>(&pHAL));
    EXPECT_EQ(hr, S_OK);
    return SUCCEEDED(hr) ? pHAL : nullptr;
}

// The processes running the laid copy.
inline std::vector<pid_t> CopyProcesses(const std::string& hostPath) {
    std::vector<pid_t> pids;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::error_code linkError;
        const auto exe = std::filesystem::read_symlink(entry.path() / "exe", linkError);
        if (!linkError && exe == std::filesystem::path(hostPath)) {
            pids.push_back(static_cast<pid_t>(std::stoi(name)));
        }
    }
    return pids;
}

// A client on a thread of its own that opens the scanner and then waits in the service for its
// lock; it unlocks what it got, closes and lets its object go.
class LockWaitingClient {
public:
    explicit LockWaitingClient(DWORD dwTimeout) : m_thread([this, dwTimeout] { Run(dwTimeout); }) {}
    ~LockWaitingClient() { Join(); }
    LockWaitingClient(const LockWaitingClient&) = delete;
    LockWaitingClient& operator=(const LockWaitingClient&) = delete;

    // Returns once its lock call is on its way to the service's wait: the call has begun and its
    // thread is blocked waiting for the answer, which comes only from the service. False when it
    // gave up before the call, or did not get that far within the real-time bound.
    bool WaitUntilWaiting() {
        if (!platform_tests::WaitUntil([&] { return m_waiting || m_done; }) || !m_waiting) {
            return false;
        }
        return m_done || m_lockThread.WaitUntilBlocked();
    }
    bool Done() const { return m_done; }
    void Join() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    // After Join: the lock's answer and how long it took.
    HRESULT Result() const { return m_hr; }
    ULONGLONG Waited() const { return m_ullWaited; }

private:
    void Run(DWORD dwTimeout) {
        Apartment own;
        IKRNHAL* pHAL = own.Ok() ? CreateHAL() : nullptr;
        if (pHAL == nullptr || Control(pHAL, KRNHAL_CC_OPEN).hr != S_OK) {
            if (pHAL != nullptr) {
                pHAL->Release();
            }
            m_done = true;
            return;
        }
        m_lockThread.Publish();
        m_waiting = true;
        const ULONGLONG ullStart = GetTickCount64();
        m_hr = Lock(pHAL, dwTimeout);
        m_ullWaited = GetTickCount64() - ullStart;
        m_done = true;
        if (m_hr == S_OK) {
            Unlock(pHAL);
        }
        Control(pHAL, KRNHAL_CC_CLOSE);
        pHAL->Release();
    }

    platform_tests::ThreadIdSlot m_lockThread;
    std::atomic<bool> m_waiting{false};
    std::atomic<bool> m_done{false};
    HRESULT m_hr = E_FAIL;
    ULONGLONG m_ullWaited = 0;
    std::thread m_thread;
};

class ServiceProcessFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_scanlld::Install(KRN_SCANLLD_MODULE)) << "scanlld.dll is not built";
    }

    void TearDown() override {
        StopService();
        m_simulator.reset();
    }

    // Plugs a simulated scanner whose installation writes driver key 0000. powerEvent: the
    // simulator keeps the scanner-power event too, so that it outlives the service. extra: further
    // simulator arguments (the device's identity).
    static std::unique_ptr<test_simulator::Simulator>
    PlugScanner(const std::string& instance, bool powerEvent, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> arguments =
            powerEvent ? std::vector<std::string>{"--power-event"} : std::vector<std::string>{};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return std::make_unique<test_simulator::Simulator>(
            KRN_SCANNERSIM, test_halsvc::SimulatorArguments(instance, arguments));
    }

    // Plugs a simulated scanner of an instance of its own and installs the service for it.
    void Serve(bool powerEvent, bool asService = true, const std::vector<std::string>& extra = {}) {
        static int instance = 0;
        m_instance = "8&HAL&0&" + std::to_string(++instance);
        m_simulator = PlugScanner(m_instance, powerEvent, extra);
        const std::optional<std::string> ready = m_simulator->ReadyLine();
        ASSERT_TRUE(ready.has_value()) << "the simulator did not come up";
        m_devicePath = platform::Utf8ToUtf16(*ready);
        m_installation.devicePath = *ready;
        m_installation.asService = asService;
        ASSERT_EQ(test_halsvc::Install(m_installation), 0);
    }

    DWORD ServiceState() {
        SC_HANDLE hSCM = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        SC_HANDLE hService =
            hSCM == nullptr ? nullptr : OpenServiceW(hSCM, kServiceName, SERVICE_QUERY_STATUS);
        SERVICE_STATUS status{};
        const bool bQueried = hService != nullptr && QueryServiceStatus(hService, &status);
        if (hService != nullptr) {
            CloseServiceHandle(hService);
        }
        if (hSCM != nullptr) {
            CloseServiceHandle(hSCM);
        }
        return bQueried ? status.dwCurrentState : 0;
    }

    // Stops the service when it runs and waits for its report of SERVICE_STOPPED.
    void StopService() { EXPECT_TRUE(test_halsvc::StopService(kServiceName)); }

    platform_tests::FreshPrefix m_prefix;
    std::unique_ptr<test_simulator::Simulator> m_simulator;
    std::string m_instance;
    std::u16string m_devicePath;
    test_halsvc::Installation m_installation;
};

} // namespace service_process
