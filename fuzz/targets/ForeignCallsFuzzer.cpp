// The HAL service's IKRNHAL requests from two clients at once, one of this account and one of
// another: each step of the input is a byte that picks the caller (its low bit: the other
// account's channel), then one call as the proxy marshals it or a raw frame (fuzz/HalCalls.h).
// The caller of a request is its connection's account and process, never what the frame claims,
// so the other account's calls meet the checks that keep it from this account's buffers, its
// lock and its scan: before the first input this account makes a raster buffer and a metadata
// buffer, as a client does before it reads, and a text of a call may name either of them.
//
// The process keeps its state across inputs as hal_requests' does; each input comes on two
// channels of its own, let go at its end.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/HalCalls.h"
#include "interfaces/KRNHAL.h"
#include "interfaces/RasterMemoryManager.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/remote/channel_requests.h"
#include "platform/ole32/remote/exported_objects.h"
#include "platform/oleaut32/bstr.h"

namespace {

const fuzz::KeepsStateAcrossInputs kKeepsState;

constexpr std::size_t kMaxCalls = 32;
constexpr ULONGLONG kRasterBufferBytes = 1024 * 1024;
constexpr ULONGLONG kMetadataBufferBytes = 64 * 1024;

// An account that is not this process's, and a process that is not this one (its parent: one
// that exists, as a connection's process does).
uid_t OtherAccount() {
    constexpr uid_t kNobody = 65534;
    return ::getuid() != kNobody ? kNobody : kNobody - 1;
}

// A buffer of this account, made as a client makes it and held for the process's life (here, so
// that the leak check at the end sees it held); its full name, empty when it could not be made.
std::u16string MadeBuffer(ULONGLONG bytes, const char16_t* name) {
    static auto* const held = new std::vector<IVBuffer*>; // reachable from here to the end
    IVBuffer* buffer = nullptr;
    if (FAILED(CoCreateInstance(CLSID_VBuffer, nullptr, CLSCTX_ALL, IID_IVBuffer,
                                reinterpret_cast<void**>(&buffer)))) {
        return {};
    }
    BSTR requested = SysAllocString(name);
    BSTR full = nullptr;
    std::u16string made;
    if (SUCCEEDED(buffer->Create(bytes, requested)) && SUCCEEDED(buffer->get_Name(&full))) {
        made.assign(full, SysStringLen(full));
    }
    SysFreeString(requested);
    SysFreeString(full);
    held->push_back(buffer);
    return made;
}

const fuzz::KnownNames& OwnBuffers() {
    static const fuzz::KnownNames known = [] {
        fuzz::KnownNames names;
        for (std::u16string name : {MadeBuffer(kRasterBufferBytes, u"FuzzRaster"),
                                    MadeBuffer(kMetadataBufferBytes, u"FuzzMetaData")}) {
            if (!name.empty()) {
                names.names.push_back(std::move(name));
            }
        }
        return names;
    }();
    return known;
}

} // namespace

extern "C" const char* __asan_default_options() {
    return fuzz::kHalCallsAsanOptions;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CKRNHALScannerObject* hal = fuzz::OpenHal();
    if (hal == nullptr) {
        return 0;
    }
    const fuzz::KnownNames& known = OwnBuffers();
    fuzz::FuzzInput input(data, size);
    platform::ExportedObjects exports;
    platform::ChannelRequests requests(exports);
    const platform::ChannelPeer callers[] = {{1, ::getpid(), ::getuid()}, {2, ::getppid(), OtherAccount()}};
    std::uint64_t objects[2] = {};
    for (int i = 0; i < 2; ++i) {
        objects[i] = exports.Export(static_cast<IKRNHAL*>(hal), IID_IKRNHAL, callers[i].id);
    }
    bool open[2] = {true, true};
    for (std::size_t calls = 0; calls < kMaxCalls && !input.Empty(); ++calls) {
        const int who = input.Byte() & 1;
        if (open[who] &&
            !fuzz::ServeNextCall(input, requests, callers[who], objects[who], calls + 1, known)) {
            open[who] = false;
        }
    }
    exports.ReleaseChannel(callers[0].id);
    exports.ReleaseChannel(callers[1].id);
    return 0;
}
