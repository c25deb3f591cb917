// The HAL service's IKRNHAL requests as they arrive from a client: each step of the input is one
// call, marshalled as the client's proxy marshals it (LockScanner with a process id and a short
// time-out, UnlockScanner, Control with its code, XML text and VARIANT arguments, Read with its
// shared-memory names and session boundary) or, for the last kind of step, a raw frame. Every
// call goes through the channel's request handling and the registered IKRNHAL stub to the
// service's own HAL object, in front of the real driver and a simulated scanner in this process,
// so that whatever a client can put in a frame reaches the code that serves it.
//
// The process keeps its state across inputs, as the service does across its clients' calls: the
// modules stay loaded, and one HAL object serves every input, its scanner opened before the first
// and again before an input that follows one that closed it. Each input comes on a channel of its
// own, let go at its end.
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInput.h"
#include "hal/service/scanner/CKRNHALScannerObject.h"
#include "hal/service/scanner/IHALServiceModule.h"
#include "hal/service/scanner/connection/ParkedRequests.h"
#include "hal/service/scanner/connection/ScanInProgress.h"
#include "interfaces/KRNHAL.h"
#include "interfaces/KRNHALRemote.h"
#include "platform/kernel32/clock.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/ole32/apartment.h"
#include "platform/ole32/remote/channel_frame.h"
#include "platform/ole32/remote/channel_requests.h"
#include "platform/ole32/remote/exported_objects.h"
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

namespace {

using platform::In;
using platform::InOut;
using platform::Out;
using platform::Param;

const fuzz::KeepsStateAcrossInputs kKeepsState;

constexpr std::size_t kMaxCalls = 32;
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

LONG LongOf(fuzz::FuzzInput& input) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        word |= static_cast<std::uint32_t>(input.Byte()) << (8 * i);
    }
    return static_cast<LONG>(word);
}

// A text of the input: UTF-8, or UTF-16 units with the flag; null with neither.
BSTR TextOf(fuzz::FuzzInput& input) {
    const std::uint8_t form = input.Byte() % 3;
    const auto bytes = input.Chunk();
    if (form == 0) {
        return nullptr;
    }
    const std::u16string text = form == 1 ? platform::Utf8ToUtf16(std::string_view(
                                                reinterpret_cast<const char*>(bytes.data()), bytes.size()))
                                          : fuzz::FuzzInput::Wide(bytes);
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// A VARIANT of one of the shapes that cross: empty, a number, a text, or a byte array.
void VariantOf(fuzz::FuzzInput& input, VARIANT* value) {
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
        value->bstrVal = TextOf(input);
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
bool NextCall(fuzz::FuzzInput& input, std::uint32_t* slot, platform::MarshalWriter& body) {
    switch (input.Byte() % 5) {
    case 0: {
        *slot = 7; // LockScanner: a time-out of at most a quarter second of driver time
        // The caller's own process id, as a client sends it, or any other.
        const LONG pid = (input.Byte() & 1) == 0 ? static_cast<LONG>(::getpid()) : LongOf(input);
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
        BSTR text = TextOf(input);
        BSTR out = nullptr;
        VARIANT bufferIn;
        VARIANT bufferOut;
        VariantOf(input, &bufferIn);
        VariantOf(input, &bufferOut);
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
        BSTR raster = TextOf(input);
        BSTR metadata = TextOf(input);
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

// Each input reopens the scanner or serves calls that parse, query and write out the settings document,
// making and freeing many blocks. Given up for speed: the fill of new blocks (which makes a read of memory
// never written show as odd values), the quarantine beyond 16 MB (a use of a block freed longer ago goes
// unseen) and allocation stacks beyond eight frames in a report. The shadow of a large freed block is cleared
// in place rather than handed back to the system, which checks the same and spares its next use the faults.
extern "C" const char* __asan_default_options() {
    return "max_malloc_fill_size=0:quarantine_size_mb=16:malloc_context_size=8:"
           "clear_shadow_mmap_threshold=1073741824";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CKRNHALScannerObject* hal = Hal();
    if (hal == nullptr) {
        return 0;
    }
    KeepOpen(*hal);
    fuzz::FuzzInput input(data, size);
    platform::ExportedObjects exports;
    platform::ChannelRequests requests(exports);
    platform::ChannelPeer peer{1, ::getpid(), ::getuid()};
    const std::uint64_t object = exports.Export(static_cast<IKRNHAL*>(hal), IID_IKRNHAL, peer.id);
    for (std::size_t calls = 0; calls < kMaxCalls && !input.Empty(); ++calls) {
        platform::ChannelRequestHeader header;
        header.call = calls + 1;
        header.object = object;
        header.iid = IID_IKRNHAL;
        platform::MarshalWriter body;
        std::vector<std::uint8_t> frame;
        if (NextCall(input, &header.slot, body)) {
            frame = platform::EncodeRequest(header, body.Bytes());
        } else {
            const auto raw = input.Chunk();
            frame.assign(raw.begin(), raw.end());
        }
        if (requests.Serve(peer, frame).action == platform::ChannelReply::Action::HangUp) {
            break;
        }
    }
    exports.ReleaseChannel(peer.id);
    return 0;
}
