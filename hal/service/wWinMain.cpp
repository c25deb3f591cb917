// The HAL service's process entry: the instance identity from the executable's name, the
// diagnostics thread, the registration switches, then the service or the plain local server.
#include <string>

#include "hal/service/CKRNHALQL8872ServiceModule.h"
#include "platform/atl/command_line_switches.h"
#include "support/diagsink/DiagSinkThread.h"

namespace {

CKRNHALQL8872ServiceModule _AtlModule;

} // namespace

int wWinMain(HINSTANCE /*hInstance*/, HINSTANCE /*hPrevInstance*/, LPWSTR lpCmdLine, int nShowCmd) {
    const int iIdentity = _AtlModule.InitInstanceIdentity();
    StartDiagSink(u"Morvaleen", u"QL8872HAL");
    if (iIdentity == -1 || _AtlModule.m_bModuleInitFailed) {
        StopDiagSink();
        return -1;
    }
    HRESULT hr = S_OK;
    if (_AtlModule.ParseCommandLine(lpCmdLine, &hr)) {
        StopDiagSink();
        return static_cast<int>(hr);
    }
    const int iExitCode = _AtlModule.Start(nShowCmd);
    StopDiagSink();
    return iExitCode;
}

int main(int argc, char** argv) {
    std::u16string strLine = platform::CommandLineOf(argc, argv);
    return wWinMain(GetModuleHandleW(nullptr), nullptr, strLine.data(), 0);
}
