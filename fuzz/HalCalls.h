// What the two targets of the HAL service's IKRNHAL requests share: the service's own HAL object
// in front of the real driver and a simulated scanner in this process, set up once (the modules
// stay loaded, one HAL object serves every input, as the service serves its clients' calls), and
// the calls of an input as a client's proxy marshals them (LockScanner with a process id and a
// short time-out, UnlockScanner, Control with its code, XML text and VARIANT arguments, Read with
// its shared-memory names and session boundary) or, for the last kind of step, a raw frame.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "hal/service/scanner/CKRNHALScannerObject.h"
#include "platform/ole32/remote/channel_requests.h"
#include "platform/ole32/remote/exported_objects.h"

namespace fuzz {

// The sanitizer's options of both targets. Each input reopens the scanner or serves calls that parse,
// query and write out the settings document, making and freeing many blocks. Given up for speed: the fill
// of new blocks (which makes a read of memory never written show as odd values), the quarantine beyond
// 16 MB (a use of a block freed longer ago goes unseen) and allocation stacks beyond eight frames in a
// report. The shadow of a large freed block is cleared in place rather than handed back to the system,
// which checks the same and spares its next use the faults.
inline constexpr const char* kHalCallsAsanOptions =
    "max_malloc_fill_size=0:quarantine_size_mb=16:malloc_context_size=8:"
    "clear_shadow_mmap_threshold=1073741824";

// The HAL object that serves every input, its scanner open (opened again when an input before
// closed it); null when the driver, the raster memory manager or the scanner could not be set up.
CKRNHALScannerObject* OpenHal();

// The texts a call may name besides those of the input (the names of buffers that exist): a
// text's form byte picks one of them after the input's own forms.
struct KnownNames {
    std::vector<std::u16string> names;
};

// One call of the input, served by the channel's request handling as the caller's: the frame of
// a call the proxy marshals (its process id, in a LockScanner that claims its own, is the
// caller's), or a raw one. False when the channel hangs up.
bool ServeNextCall(FuzzInput& input, platform::ChannelRequests& requests, const platform::ChannelPeer& caller,
                   std::uint64_t object, std::uint64_t callNumber, const KnownNames& known);

} // namespace fuzz
