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

} // namespace

DriverAnswer HalFailure(HRESULT hr, const char* what) {
    if (hr == S_OK) {
        return {};
    }
    const std::string code = " (" + scannerstack::HexCode(hr) + ")";
    if (hr == RPC_E_DISCONNECTED || hr == HRESULT_RPC_S_SERVER_UNAVAILABLE || hr == CO_E_OBJNOTCONNECTED ||
        hr == RPC_E_SERVERFAULT) {
        // Both break the calls alike: whether the platform server still answers tells them apart.
        if (!PlatformServerAnswers()) {
            return {kServerGone, platform::Utf8ToUtf16("the platform server is gone" + code)};
        }
        return {kServiceEnded, platform::Utf8ToUtf16("the HAL service ended" + code)};
    }
    return {hr, platform::Utf8ToUtf16(scannerstack::HalStatusText(hr, what))};
}

} // namespace krnscan
