// The HAL service's IKRNHAL requests as they arrive from a client of this account: each step of
// the input is one call, marshalled as the client's proxy marshals it (LockScanner with a process
// id and a short time-out, UnlockScanner, Control with its code, XML text and VARIANT arguments,
// Read with its shared-memory names and session boundary) or, for the last kind of step, a raw
// frame (fuzz/HalCalls.h). Every call goes through the channel's request handling and the
// registered IKRNHAL stub to the service's own HAL object, in front of the real driver and a
// simulated scanner in this process, so that whatever a client can put in a frame reaches the
// code that serves it.
//
// The process keeps its state across inputs, as the service does across its clients' calls: the
// modules stay loaded, and one HAL object serves every input, its scanner opened before the first
// and again before an input that follows one that closed it. Each input comes on a channel of its
// own, let go at its end.
#include <unistd.h>

#include <cstdint>

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/HalCalls.h"
#include "interfaces/KRNHAL.h"
#include "platform/ole32/remote/channel_requests.h"
#include "platform/ole32/remote/exported_objects.h"

namespace {

const fuzz::KeepsStateAcrossInputs kKeepsState;

constexpr std::size_t kMaxCalls = 32;

} // namespace

extern "C" const char* __asan_default_options() {
    return fuzz::kHalCallsAsanOptions;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CKRNHALScannerObject* hal = fuzz::OpenHal();
    if (hal == nullptr) {
        return 0;
    }
    fuzz::FuzzInput input(data, size);
    platform::ExportedObjects exports;
    platform::ChannelRequests requests(exports);
    const platform::ChannelPeer peer{1, ::getpid(), ::getuid()};
    const std::uint64_t object = exports.Export(static_cast<IKRNHAL*>(hal), IID_IKRNHAL, peer.id);
    const fuzz::KnownNames none;
    for (std::size_t calls = 0; calls < kMaxCalls && !input.Empty(); ++calls) {
        if (!fuzz::ServeNextCall(input, requests, peer, object, calls + 1, none)) {
            break;
        }
    }
    exports.ReleaseChannel(peer.id);
    return 0;
}
