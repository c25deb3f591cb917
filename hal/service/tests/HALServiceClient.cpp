// halsvc_client <class digit>: a client process of the installed HAL service. It creates the
// service's class, opens the scanner, locks it, prints "locked" and then holds the lock until it
// is killed (or a minute of platform time has passed). Any failure prints "failed <step> <hr>".
#include <cstdio>
#include <cstdlib>

#include "interfaces/KRNHAL.h"
#include "interfaces/KRNHALRemote.h"
#include "interfaces/KRNIdentifiers.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/apartment.h"
#include "platform/win32.h"

namespace {

int Fail(const char* step, HRESULT hr) {
    std::printf("failed %s 0x%08X\n", step, static_cast<unsigned>(hr));
    std::fflush(stdout);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const int digit = argc > 1 ? std::atoi(argv[1]) : 0;
    if (digit < 0 || digit > 9 || FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) ||
        !krn_interfaces::RegisterKRNHALRemoting()) {
        return Fail("start", E_FAIL);
    }
    IKRNHAL* pHAL = nullptr;
    HRESULT hr = CoCreateInstance(kKRNHALServiceClasses[static_cast<std::size_t>(digit)], nullptr,
                                  CLSCTX_LOCAL_SERVER, IID_IKRNHAL, reinterpret_cast<void**>(&pHAL));
    if (FAILED(hr)) {
        return Fail("create", hr);
    }
    BSTR strOut = nullptr;
    VARIANT in{};
    VARIANT out{};
    hr = pHAL->Control(KRNHAL_CC_OPEN, nullptr, &strOut, &in, &out);
    SysFreeString(strOut);
    if (hr != S_OK) {
        return Fail("open", hr);
    }
    LONG lStatus = 0;
    // The service's button thread may hold the device for a moment.
    hr = pHAL->LockScanner(static_cast<LONG>(GetCurrentProcessId()), &lStatus, 5000);
    if (hr != S_OK) {
        return Fail("lock", hr);
    }
    std::printf("locked\n");
    std::fflush(stdout);
    Sleep(60000);
    pHAL->Release();
    return 0;
}
