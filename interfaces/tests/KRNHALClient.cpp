// krnhal_client: activates the test process's IKRNHAL class as a local server and calls it
// through the proxy, one line of what came back per call.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "interfaces/KRNHALRemote.h"
#include "interfaces/tests/TestKRNHAL.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/apartment.h"
#include "platform/oleaut32/safearray.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"

namespace {

// A null BSTR prints as "(null)", so it stays distinct from an empty one. The length comes from
// SysStringLen, not from a search for a zero.
std::string Text(BSTR text) {
    return text == nullptr ? "(null)" : platform::Utf16ToUtf8(std::u16string_view(text, SysStringLen(text)));
}

// Strings and byte arrays are spelled out; other types print their type number and lVal. A VT_I4
// holding 0x1234 therefore gives "vt3:4660", and an empty VARIANT "vt0:0".
std::string Describe(const VARIANT& value) {
    if (value.vt == VT_BSTR) {
        return "bstr:" + Text(value.bstrVal);
    }
    if (value.vt == (VT_ARRAY | VT_UI1)) {
        std::string bytes = "bytes:";
        const auto* data = static_cast<const unsigned char*>(value.parray->pvData);
        for (ULONG i = 0; i < value.parray->rgsabound[0].cElements; ++i) {
            bytes += std::to_string(data[i]) + (i + 1 < value.parray->rgsabound[0].cElements ? "," : "");
        }
        return bytes;
    }
    return "vt" + std::to_string(value.vt) + ":" + std::to_string(value.lVal);
}

// The VARIANTs arrive as shallow copies, and whatever they hold after the call is freed here. A
// caller must therefore not go on owning a string or array it passed in.
void Call(IKRNHAL* hal, const char* what, LONG code, VARIANT in, VARIANT out) {
    BSTR input = SysAllocString(u"request");
    BSTR output = nullptr;
    const HRESULT hr = hal->Control(code, input, &output, &in, &out);
    std::printf("%s hr=%d out=%s in=%s bufout=%s\n", what, static_cast<int>(hr), Text(output).c_str(),
                Describe(in).c_str(), Describe(out).c_str());
    SysFreeString(input);
    SysFreeString(output);
    VariantClear(&in);
    VariantClear(&out);
}

} // namespace

int main() {
    // The remoting is registered before the object is created, because the calls go through its
    // proxy. Exit codes 10 and 11 tell a failed set-up from a failed activation.
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) || !krn_interfaces::RegisterKRNHALRemoting()) {
        return 10;
    }
    IKRNHAL* hal = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TestKRNHAL, nullptr, CLSCTX_LOCAL_SERVER, IID_IKRNHAL,
                                reinterpret_cast<void**>(&hal)))) {
        return 11;
    }
    VARIANT in;
    VARIANT out;
    VariantInit(&in);
    VariantInit(&out);
    in.vt = VT_UI4;
    in.ulVal = 7;
    out.vt = VT_I4;
    out.lVal = 0;
    Call(hal, "status", KRNHAL_CC_STATUS, in, out);
    // Call changed only its copies, so the number and type from the status call are still here and
    // have to be reset to VT_EMPTY.
    VariantInit(&in);
    VariantInit(&out);
    Call(hal, "open", KRNHAL_CC_OPEN, in, out);
    Call(hal, "passthrough", KRNHAL_CC_PASS_THROUGH, in, out);

    // Starting from -1 shows that a printed 0 really came back from the server.
    LONG status = -1;
    HRESULT hr = hal->LockScanner(static_cast<LONG>(::getpid()), &status, 250);
    std::printf("lock hr=%d status=%d\n", static_cast<int>(hr), static_cast<int>(status));
    BSTR raster = SysAllocString(u"raster");
    BSTR meta = SysAllocString(kKRNHALNoMetaData);
    hr = hal->Read(raster, meta, 7);
    std::printf("read hr=0x%08X\n", static_cast<unsigned>(hr));
    SysFreeString(raster);
    SysFreeString(meta);
    status = -1;
    hr = hal->UnlockScanner(&status);
    std::printf("unlock hr=%d status=%d\n", static_cast<int>(hr), static_cast<int>(status));
    // The proxy has to be released while COM is still initialized.
    hal->Release();
    CoUninitialize();
    return 0;
}
