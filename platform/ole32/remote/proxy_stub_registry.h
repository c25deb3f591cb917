// The proxies and stubs of the interfaces that cross between processes, one entry per interface
// identifier, registered in the process that uses them (client and server both register).
#pragma once

#include <cstdint>

#include "platform/ole32/remote/marshal_buffer.h"
#include "platform/ole32/unknown.h"

namespace platform {

class RemoteInterfaceProxy;

// A new, unattached proxy for the interface.
using ProxyMaker = RemoteInterfaceProxy* (*)();
// Runs method slot on the interface pointer with the arguments in `in`, the answer (u32 HRESULT
// and the outputs) in `out`. S_OK when the method ran; an RPC failure when it could not be
// (arguments that do not decode, a slot the interface lacks, outputs that cannot travel).
using StubCaller = HRESULT (*)(void* object, std::uint32_t slot, MarshalReader& in, MarshalWriter& out);

struct RemoteInterfaceEntry {
    ProxyMaker makeProxy = nullptr;
    StubCaller callStub = nullptr;
};

// A later registration of the same identifier replaces the earlier one. Always true, so that a
// registration can initialise a static.
bool RegisterRemoteInterfaceEntry(REFIID iid, ProxyMaker makeProxy, StubCaller callStub);

// False when the interface has no proxy and stub in this process.
bool FindRemoteInterface(REFIID iid, RemoteInterfaceEntry* entry);

} // namespace platform
