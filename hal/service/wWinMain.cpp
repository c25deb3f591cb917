// The HAL service's process entry: the instance identity from the executable's name, the
// diagnostics thread, the registration switches, then the service or the plain local server.
#include <string>

#include "hal/service/CKRNHALQL8872ServiceModule.h"
#include "platform/text/unicode.h"
#include "support/diagsink/DiagSinkThread.h"

namespace {

CKRNHALQL8872ServiceModule _AtlModule;

// The command line as Windows hands it to wWinMain: the arguments after the program's name.
std::u16string CommandLineOf(int argc, char** argv) {
    std::u16string strLine;
    for (int i = 1; i < argc; ++i) {
        if (!strLine.empty()) {
            strLine += u' ';
        }
        strLine += platform::Utf8ToUtf16(argv[i]);
    }
    return strLine;
}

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
    std::u16string strLine = CommandLineOf(argc, argv);
    return wWinMain(GetModuleHandleW(nullptr), nullptr, strLine.data(), 0);
}
