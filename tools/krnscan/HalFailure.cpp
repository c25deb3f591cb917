// HalFailure and DriverFailure: the platform server gone when a named object can no longer be made, the
// service ended when the call lost its way to it, else the HAL's status in words.
#include "tools/krnscan/HalFailure.h"

#include "platform/ole32/com_errors.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "tools/scannerstack/InprocHal.h"

namespace krnscan {
namespace {

// Named objects live in the prefix's platform server: one that cannot be made says it is gone.
bool PlatformServerAnswers() {
    HANDLE hProbe = CreateEventW(nullptr, TRUE, FALSE, u"Local\\krnscan-server-probe");
    if (hProbe == nullptr) {
        return false;
    }
    CloseHandle(hProbe);
    return true;
}

DriverAnswer ServerGone(HRESULT hr) {
    return {kServerGone,
            platform::Utf8ToUtf16("the platform server is gone (" + scannerstack::HexCode(hr) + ")")};
}

} // namespace

DriverAnswer HalFailure(HRESULT hr, const char* what) {
    if (hr == S_OK) {
        return {};
    }
    // Both end a call alike, and without the server the service's driver loses the scanner too:
    // whether the server still answers names the cause of any failure.
    if (!PlatformServerAnswers()) {
        return ServerGone(hr);
    }
    if (hr == RPC_E_DISCONNECTED || hr == HRESULT_RPC_S_SERVER_UNAVAILABLE || hr == CO_E_OBJNOTCONNECTED ||
        hr == RPC_E_SERVERFAULT) {
        return {kServiceEnded,
                platform::Utf8ToUtf16("the HAL service ended (" + scannerstack::HexCode(hr) + ")")};
    }
    return {hr, platform::Utf8ToUtf16(scannerstack::HalStatusText(hr, what))};
}

DriverAnswer DriverFailure(const DriverAnswer& driver, HRESULT hr) {
    return PlatformServerAnswers() ? driver : ServerGone(hr);
}

} // namespace krnscan
