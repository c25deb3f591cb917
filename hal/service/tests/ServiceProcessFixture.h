// The installed HAL service across real processes: the test process is its client, the simulator
// program serves the scanner, and the service runs as the prefix's service manager starts it.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/KRNHAL.h"
#include "interfaces/KRNHALRemote.h"
#include "interfaces/KRNIdentifiers.h"
#include "platform/advapi32/service_manager.h"
#include "platform/core/prefix.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/apartment.h"
#include "platform/oleaut32/safearray.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "testing/FastClock.h"
#include "testing/FreshPrefix.h"
#include "testing/HalServiceInstall.h"
#include "testing/ScanLLDModule.h"
#include "testing/sim/SimulatorProcess.h"

namespace service_process_tests {

inline constexpr char16_t kServiceName[] = u"ZH_0000_0";
// Real time the service may take to stop, or a local server to end.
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

// A COM apartment of the calling thread, with IKRNHAL's proxy registered.
class Apartment {
public:
    Apartment() {
        m_ok = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) && krn_interfaces::RegisterKRNHALRemoting();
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

class ServiceProcessTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test_scanlld::Install(KRN_SCANLLD_MODULE)) << "scanlld.dll is not built"; }

    void TearDown() override {
        StopService();
        m_simulator.reset();
    }

    // Plugs a simulated scanner whose installation writes driver key 0000, and installs the
    // service for it. powerEvent: the simulator keeps the scanner-power event too, so that it
    // outlives the service.
    void Serve(bool powerEvent, bool asService = true, const std::vector<std::string>& simulatorArguments = {}) {
        static int instance = 0;
        std::vector<std::string> arguments = {"--pid", "01B3", "--instance", "8&HAL&0&" + std::to_string(++instance),
                                              "--installer", KRN_INSTALLER, "--driver-key", "0000"};
        if (powerEvent) {
            arguments.push_back("--power-event");
        }
        arguments.insert(arguments.end(), simulatorArguments.begin(), simulatorArguments.end());
        m_simulator = std::make_unique<test_simulator::Simulator>(KRN_SCANNERSIM, arguments);
        const std::optional<std::string> ready = m_simulator->ReadyLine();
        ASSERT_TRUE(ready.has_value()) << "the simulator did not come up";
        m_devicePath = platform::Utf8ToUtf16(*ready);
        m_installation.devicePath = *ready;
        m_installation.asService = asService;
        ASSERT_EQ(test_halsvc::Install(m_installation), 0);
    }

    DWORD ServiceState() {
        SC_HANDLE hSCM = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        SC_HANDLE hService = hSCM == nullptr ? nullptr : OpenServiceW(hSCM, kServiceName, SERVICE_QUERY_STATUS);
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
    void StopService() {
        SC_HANDLE hSCM = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        SC_HANDLE hService =
            hSCM == nullptr ? nullptr : OpenServiceW(hSCM, kServiceName, SERVICE_STOP | SERVICE_QUERY_STATUS);
        if (hService != nullptr) {
            SERVICE_STATUS status{};
            ControlService(hService, SERVICE_CONTROL_STOP, &status);
            const auto giveUp = std::chrono::steady_clock::now() + kEndLimit;
            while (QueryServiceStatus(hService, &status) && status.dwCurrentState != SERVICE_STOPPED &&
                   std::chrono::steady_clock::now() < giveUp) {
                ::usleep(10000);
            }
            EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
            CloseServiceHandle(hService);
        }
        if (hSCM != nullptr) {
            CloseServiceHandle(hSCM);
        }
    }

    platform_tests::FreshPrefix m_prefix;
    std::unique_ptr<test_simulator::Simulator> m_simulator;
    std::u16string m_devicePath;
    test_halsvc::Installation m_installation;
};

} // namespace service_process_tests
