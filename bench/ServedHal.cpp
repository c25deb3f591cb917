// ServedHal: the simulator program started, the installer run on its device path and an object of the
// service's class kept; the simulator's hopper commands, the service's process id and its stop. And
// HalControl, a Control call with texts.
#include "bench/ServedHal.h"

#include <unistd.h>

#include <chrono>

#include "interfaces/KRNHALRemote.h"
#include "interfaces/KRNIdentifiers.h"
#include "platform/advapi32/service_manager.h"
#include "platform/ole32/activation.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "testing/stack/HalServiceRun.h"
#include "testing/stack/ModelScanner.h"
#include "testing/stack/RasterMemoryInstall.h"

namespace bench {
namespace {

// ServicePid and StopService both find the service by this name, so it has to match what the
// installer registers for driver key 0000 and instance 0, the values RunInstaller passes.
constexpr char16_t kServiceName[] = u"ZH_0000_0";
// Real time: the simulator and the installer start and end within it, the service stops in it.
constexpr auto kProcessLimit = std::chrono::seconds(20);

// Runs the installer through the same child-process class as the simulator and blocks until it
// ends, so on true the service can be activated. Only a zero result from Wait counts as installed.
bool RunInstaller(const std::u16string& devicePath, std::string* error) {
    sim::SimulatorChild installer;
    const std::vector<std::string> arguments = {"--device-path",   platform::Utf16ToUtf8(devicePath),
                                                "--driver-key",    "0000",
                                                "--hal",           KRN_HALSVC,
                                                "--instance",      "0",
                                                "--friendly-name", "QL8872 Bench Scanner",
                                                "--inproc",        KRN_HALINPROC};
    if (!installer.Start(KRN_INSTALLER, arguments, error)) {
        return false;
    }
    installer.CloseInput();
    if (installer.Wait(kProcessLimit) != 0) {
        *error = "the installer could not install the HAL service";
        return false;
    }
    return true;
}

} // namespace

// The caller gets Control's HRESULT unchanged, and *text is overwritten even when the call fails.
// The input goes in by length, so embedded nulls in it survive.
HRESULT HalControl(IKRNHAL* pHAL, LONG lCC, const std::u16string& in, std::u16string* text) {
    VARIANT vIn{};
    VARIANT vOut{};
    BSTR strIn = SysAllocStringLen(in.data(), static_cast<UINT>(in.size()));
    BSTR strOut = nullptr;
    const HRESULT hr = pHAL->Control(lCC, strIn, &strOut, &vIn, &vOut);
    // A null answer gives an empty text: SysStringLen of a null BSTR is 0, so zero characters are
    // taken from the literal.
    if (text != nullptr) {
        text->assign(strOut == nullptr ? u"" : strOut, SysStringLen(strOut));
    }
    SysFreeString(strIn);
    SysFreeString(strOut);
    return hr;
}

// The order matters: the simulator's first line supplies the device path, the installer needs that
// path, and only an installed service can be activated by NewObject.
std::unique_ptr<ServedHal> ServedHal::Start(const std::vector<std::string>& sheetArguments,
                                            std::string* error) {
    if (!krn_interfaces::RegisterKRNHALRemoting() || !test_rastermm::Install(KRN_RASTERMM_MODULE)) {
        *error = "the raster memory manager cannot be installed";
        return nullptr;
    }
    // From here each early return runs the destructor, which therefore has to cope with a
    // half-started object: no keeper, no service, perhaps no simulator.
    std::unique_ptr<ServedHal> hal(new ServedHal());
    std::vector<std::string> arguments = {"--pid",        test_model::ModelPidArgument(),
                                          "--instance",   "5&BENCH&HAL&0",
                                          "--installer",  KRN_INSTALLER,
                                          "--driver-key", "0000"};
    arguments.insert(arguments.end(), sheetArguments.begin(), sheetArguments.end());
    if (!hal->m_simulator.Start(KRN_SCANNERSIM, arguments, error)) {
        return nullptr;
    }
    const std::optional<std::string> ready = hal->m_simulator.ReadLine(kProcessLimit);
    if (!ready) {
        *error = "the simulator program did not come up";
        return nullptr;
    }
    hal->m_devicePath = platform::Utf8ToUtf16(*ready);
    if (!RunInstaller(hal->m_devicePath, error)) {
        return nullptr;
    }
    // Held until destruction, so that the service keeps at least one client between the objects
    // that callers create and release.
    hal->m_pKeeper = hal->NewObject(error);
    return hal->m_pKeeper != nullptr ? std::move(hal) : nullptr;
}

// Takes things down in reverse of Start: the keeper's reference goes first, then the service, and
// the simulator last, so that the device outlives the service using it.
ServedHal::~ServedHal() {
    if (m_pKeeper != nullptr) {
        m_pKeeper->Release();
    }
    StopService();
    m_simulator.CloseInput();
    m_simulator.Wait(kProcessLimit);
}

// Three calls send "drawn", then "refill" and "drawn", then "refill" and "drawn" again. The flag
// is set before "drawn" is asked, so a failed first call still counts the first load as taken.
bool ServedHal::NextJob(std::string* error) {
    if (!m_bFirstLoadTaken) {
        m_bFirstLoadTaken = true;
    } else if (!Refill(error)) {
        return false;
    }
    return Ask("drawn", error);
}

// An empty optional never equals "ok", so no answer within the limit and a different answer both
// fail here, as in Load and Ask.
bool ServedHal::Refill(std::string* error) {
    if (!m_simulator.WriteLine("refill") ||
        m_simulator.ReadLine(kProcessLimit) != std::optional<std::string>("ok")) {
        *error = "the simulator did not refill its hopper";
        return false;
    }
    return true;
}

// Load(3) sends "load 3 duplex 0". It leaves m_bFirstLoadTaken alone, so a NextJob that is not the
// first still sends "refill" afterwards.
bool ServedHal::Load(unsigned sheets, std::string* error) {
    if (!m_simulator.WriteLine("load " + std::to_string(sheets) + " duplex 0") ||
        m_simulator.ReadLine(kProcessLimit) != std::optional<std::string>("ok")) {
        *error = "the simulator did not load its hopper";
        return false;
    }
    return true;
}

// Sends one line and reads exactly one line back, which keeps commands and answers paired; the
// command itself must hold no line break.
bool ServedHal::Ask(const std::string& command, std::string* error) {
    if (!m_simulator.WriteLine(command) ||
        m_simulator.ReadLine(kProcessLimit) != std::optional<std::string>("ok")) {
        *error = "the simulator did not take \"" + command + "\"";
        return false;
    }
    return true;
}

// The caller owns the returned reference and must release it. CLSCTX_LOCAL_SERVER asks for the
// class in a separate process, not for an in-process HAL.
IKRNHAL* ServedHal::NewObject(std::string* error) {
    IKRNHAL* pHAL = nullptr;
    const HRESULT hr = CoCreateInstance(kKRNHALServiceClasses[0], nullptr, CLSCTX_LOCAL_SERVER, IID_IKRNHAL,
                                        reinterpret_cast<void**>(&pHAL));
    // The code is printed as an unsigned decimal: 0x80040154 (class not registered) reads
    // 2147746132.
    if (FAILED(hr)) {
        *error = "the HAL service's class cannot be created: " + std::to_string(static_cast<unsigned>(hr));
        return nullptr;
    }
    return pHAL;
}

// Asks the service manager anew on each call, so a restarted service gives its new id.
pid_t ServedHal::ServicePid() const {
    SC_HANDLE hSCM = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE hService = hSCM != nullptr ? OpenServiceW(hSCM, kServiceName, SERVICE_QUERY_STATUS) : nullptr;
    SERVICE_STATUS_PROCESS status{};
    DWORD dwNeeded = 0;
    // The && chain skips the query when either handle is null. A process id of 0 means the service
    // is not running, and it too ends as -1.
    const bool bKnown = hService != nullptr &&
                        QueryServiceStatusEx(hService, SC_STATUS_PROCESS_INFO,
                                             reinterpret_cast<LPBYTE>(&status), sizeof(status), &dwNeeded) &&
                        status.dwProcessId != 0;
    if (hService != nullptr) {
        CloseServiceHandle(hService);
    }
    if (hSCM != nullptr) {
        CloseServiceHandle(hSCM);
    }
    return bKnown ? static_cast<pid_t>(status.dwProcessId) : -1;
}

bool ServedHal::StopService() {
    return test_halsvc::StopService(kServiceName);
}

} // namespace bench
