// The HAL object set up once over the real driver, the raster memory manager and a simulated scanner, with a
// service module of its own (FuzzServiceModule); and each call of an input encoded as a proxy's request
// frame, or taken raw, and served (ServeNextCall).
#include "fuzz/HalCalls.h"

#include <unistd.h>

#include <algorithm>
#include <memory>

#include "hal/service/scanner/IHALServiceModule.h"
#include "hal/service/scanner/connection/ParkedRequests.h"
#include "hal/service/scanner/connection/ScanInProgress.h"
#include "interfaces/KRNHAL.h"
#include "interfaces/KRNHALRemote.h"
#include "platform/kernel32/clock.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/ole32/apartment.h"
#include "platform/ole32/remote/channel_frame.h"
#include "platform/ole32/remote/marshal_buffer.h"
#include "platform/ole32/remote/marshal_params.h"
#include "platform/oleaut32/automation_marshal.h"
#include "platform/oleaut32/bstr.h"
#include "platform/oleaut32/safearray.h"
#include "platform/oleaut32/variant.h"
#include "platform/text/unicode.h"
#include "platform/usb/backend.h"
#include "sim/device/SimulatedScanner.h"
#include "sim/program/ScannerPowerEvent.h"
#include "testing/stack/ModuleRegistration.h"
#include "testing/stack/RasterMemoryInstall.h"
#include "testing/stack/ScanLLDModule.h"

namespace fuzz {
namespace {

using platform::In;
using platform::InOut;
using platform::Out;
using platform::Param;

constexpr char16_t kDevicePath[] =
    u"\\\\?\\usb#vid_f2c4&pid_01b3#7&fuzz&0&1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

// The service module's part: one scanner, no clients kept beyond the input.
class FuzzServiceModule final : public IHALServiceModule {
public:
    void ReleaseScanner() override {}
    void CleanupDeadClients() override {}
    void RegisterClient(CKRNHALScanner*, DWORD) override {}
    void UnregisterClient(CKRNHALScanner*) override {}
    HALScannerIdentity GetScannerIdentity() override { return {kDevicePath, u"scanlld.dll", u""}; }
    void AddScanner(CKRNHALScanner*) override {}
    void RemoveScanner(CKRNHALScanner*) override {}
    CScanInProgress& GetScanInProgress() override { return m_scan; }
    CParkedRequests& GetParkedRequests() override { return m_parked; }
    std::u16string GetFriendlyName() override { return u"QL8872"; }
    bool IsStopping() override { return false; }

private:
    CScanInProgress m_scan;
    CParkedRequests m_parked{&GetTickCount64};
};

// The driver, the raster memory manager and the scanner, set up once for the process; the HAL
// object that serves every input, null when they could not be set up.
CKRNHALScannerObject* Hal() {
    static CKRNHALScannerObject* const hal = []() -> CKRNHALScannerObject* {
        // The driver's device and semaphore time-outs pass in milliseconds.
        platform::SetClockSpeed(1000);
        // Loaded once for the process's life: libFuzzer keeps the coverage counters of an
        // instrumented module it saw, so a module unloaded and loaded again would leave them
        // pointing at memory that is no longer the module's.
        if (!test_scanlld::Install(KRN_SCANLLD_MODULE) || LoadLibraryW(u"scanlld.dll") == nullptr ||
            !test_modules::LayAndRegister(KRN_RASTERMM_MODULE, test_rastermm::kModulePath,
                                          test_modules::AfterRegistration::KeepLoaded) ||
            FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) ||
            !krn_interfaces::RegisterKRNHALRemoting()) {
            return nullptr;
        }
        static auto scanner = std::make_shared<sim::SimulatedScanner>(0x01B3);
        // Nobody asks what passed; kept, every transfer's record would add up over the run.
        scanner->GetTranscript().SetRecording(false);
        static auto* power = new scannersim::ScannerPowerEvent(kDevicePath);
        static FuzzServiceModule module;
        SetHALServiceModule(&module);
        if (!platform::AttachUsbBackend(kDevicePath, scanner) || !power->Set()) {
            return nullptr;
        }
        IKRNHAL* made = nullptr;
        if (FAILED(CKRNHALScannerObject::Create(nullptr, nullptr, IID_IKRNHAL,
                                                reinterpret_cast<void**>(&made)))) {
            return nullptr;
        }
        return static_cast<CKRNHALScannerObject*>(made); // held for the process's life
    }();
    return hal;
}

// Opens the HAL object's scanner when it is not open, as a client's first call does.
void KeepOpen(CKRNHALScannerObject& hal) {
    const CKRNHALScannerRef scanner = hal.AcquireScanner();
    if (!scanner || scanner->IsOpen()) {
        return;
    }
    BSTR out = nullptr;
    VARIANT bufferIn;
    VARIANT bufferOut;
    VariantInit(&bufferIn);
    VariantInit(&bufferOut);
    hal.Control(KRNHAL_CC_OPEN, nullptr, &out, &bufferIn, &bufferOut);
    SysFreeString(out);
    VariantClear(&bufferIn);
    VariantClear(&bufferOut);
}

LONG LongOf(FuzzInput& input) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        word |= static_cast<std::uint32_t>(input.Byte()) << (8 * i);
    }
    return static_cast<LONG>(word);
}

// A text of the input: UTF-8, or UTF-16 units with the flag; null with neither; or one of the
// known names, by the form byte after those three.
BSTR TextOf(FuzzInput& input, const KnownNames& known) {
    const std::size_t form = input.Byte() % (3 + known.names.size());
    if (form >= 3) {
        const std::u16string& name = known.names[form - 3];
        return SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
    }
    const auto bytes = input.Chunk();
    if (form == 0) {
        return nullptr;
    }
    const std::u16string text = form == 1 ? platform::Utf8ToUtf16(std::string_view(
                                                reinterpret_cast<const char*>(bytes.data()), bytes.size()))
                                          : FuzzInput::Wide(bytes);
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// A VARIANT of one of the shapes that cross: empty, a number, a text, or a byte array.
void VariantOf(FuzzInput& input, const KnownNames& known, VARIANT* value) {
    VariantInit(value);
    switch (input.Byte() % 5) {
    case 1:
        value->vt = VT_I4;
        value->lVal = LongOf(input);
        break;
    case 2:
        value->vt = VT_UI4;
        value->ulVal = static_cast<ULONG>(LongOf(input));
        break;
    case 3:
        value->vt = VT_BSTR;
        value->bstrVal = TextOf(input, known);
        break;
    case 4: {
        const auto bytes = input.Chunk();
        SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
        void* data = nullptr;
        if (array != nullptr && SUCCEEDED(SafeArrayAccessData(array, &data))) {
            std::copy(bytes.begin(), bytes.end(), static_cast<std::uint8_t*>(data));
            SafeArrayUnaccessData(array);
        }
        value->vt = VT_ARRAY | VT_UI1;
        value->parray = array;
        break;
    }
    default:
        break;
    }
}

// The body of the next call and its slot, as the proxy writes them; false for a raw frame.
bool NextCall(FuzzInput& input, pid_t callerPid, const KnownNames& known, std::uint32_t* slot,
              platform::MarshalWriter& body) {
    switch (input.Byte() % 5) {
    case 0: {
        *slot = 7; // LockScanner: a time-out of at most a quarter second of driver time
        // The caller's own process id, as a client sends it, or any other.
        const LONG pid = (input.Byte() & 1) == 0 ? static_cast<LONG>(callerPid) : LongOf(input);
        LONG status = 0;
        return Param<In, LONG>::Send(body, pid) && Param<Out, LONG*>::Send(body, &status) &&
               Param<In, DWORD>::Send(body, input.Byte() * 1u);
    }
    case 1: {
        *slot = 8;
        LONG status = 0;
        return Param<Out, LONG*>::Send(body, &status);
    }
    case 2: {
        *slot = 9;
        const LONG code = LongOf(input);
        BSTR text = TextOf(input, known);
        BSTR out = nullptr;
        VARIANT bufferIn;
        VARIANT bufferOut;
        VariantOf(input, known, &bufferIn);
        VariantOf(input, known, &bufferOut);
        const bool sent = Param<In, LONG>::Send(body, code) && Param<In, BSTR>::Send(body, text) &&
                          Param<Out, BSTR*>::Send(body, &out) &&
                          Param<InOut, VARIANT*>::Send(body, &bufferIn) &&
                          Param<InOut, VARIANT*>::Send(body, &bufferOut);
        SysFreeString(text);
        VariantClear(&bufferIn);
        VariantClear(&bufferOut);
        return sent;
    }
    case 3: {
        *slot = 10;
        BSTR raster = TextOf(input, known);
        BSTR metadata = TextOf(input, known);
        const bool sent = Param<In, BSTR>::Send(body, raster) && Param<In, BSTR>::Send(body, metadata) &&
                          Param<In, LONG>::Send(body, LongOf(input));
        SysFreeString(raster);
        SysFreeString(metadata);
        return sent;
    }
    default:
        return false;
    }
}

} // namespace

CKRNHALScannerObject* OpenHal() {
    CKRNHALScannerObject* hal = Hal();
    if (hal != nullptr) {
        KeepOpen(*hal);
    }
    return hal;
}

bool ServeNextCall(FuzzInput& input, platform::ChannelRequests& requests, const platform::ChannelPeer& caller,
                   std::uint64_t object, std::uint64_t callNumber, const KnownNames& known) {
    platform::ChannelRequestHeader header;
    header.call = callNumber;
    header.object = object;
    header.iid = IID_IKRNHAL;
    platform::MarshalWriter body;
    std::vector<std::uint8_t> frame;
    if (NextCall(input, caller.processId, known, &header.slot, body)) {
        frame = platform::EncodeRequest(header, body.Bytes());
    } else {
        const auto raw = input.Chunk();
        frame.assign(raw.begin(), raw.end());
    }
    return requests.Serve(caller, frame).action != platform::ChannelReply::Action::HangUp;
}

} // namespace fuzz
