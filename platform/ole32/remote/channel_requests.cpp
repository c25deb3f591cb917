// ChannelRequests::Serve: a release, a QueryInterface, a call through its stub or a class object asked for,
// each answered in a reply.
#include "platform/ole32/remote/channel_requests.h"

#include "platform/core/entry_guard.h"
#include "platform/ole32/com_errors.h"
#include "platform/ole32/local_server.h"
#include "platform/ole32/registered_classes.h"
#include "platform/ole32/remote/call_context.h"
#include "platform/ole32/remote/proxy_stub_registry.h"

namespace platform {
namespace {

// The table of the call that runs on this thread now: a call's stub exports the objects it hands
// out into it.
thread_local ExportedObjects* t_callExports = nullptr;

ChannelReply AnswerWith(std::uint64_t call, HRESULT status, const std::vector<std::uint8_t>& body = {}) {
    return ChannelReply{ChannelReply::Action::Answer, EncodeAnswer(call, status, body)};
}

} // namespace

ChannelReply ChannelRequests::Serve(const ChannelPeer& peer, const std::vector<std::uint8_t>& frame) {
    ChannelRequestHeader header;
    if (!DecodeRequestHeader(frame, &header)) {
        return ChannelReply{ChannelReply::Action::HangUp, {}};
    }
    MarshalReader body(frame.data() + kChannelRequestHeaderBytes, frame.size() - kChannelRequestHeaderBytes);
    switch (header.kind) {
    case ChannelKind::Call:
        return ServeCall(peer, header, body);
    case ChannelKind::QueryInterface:
        return ServeQueryInterface(peer, header);
    case ChannelKind::Release: {
        ReleaseBody release;
        body(release);
        if (body.Complete()) {
            m_exports.Release(header.object, peer.id, release.count);
        }
        return ChannelReply{};
    }
    case ChannelKind::GetClassObject:
        return ServeGetClassObject(peer, header, body);
    }
    return ChannelReply{ChannelReply::Action::HangUp, {}}; // DecodeRequestHeader knows every kind
}

std::uint64_t ChannelRequests::ExportToCaller(void* pointer, REFIID riid) {
    const std::uint64_t channel = ComCallScope::CurrentChannel();
    if (channel == 0 || t_callExports == nullptr) {
        return 0;
    }
    return t_callExports->Export(pointer, riid, channel);
}

ChannelReply ChannelRequests::ServeQueryInterface(const ChannelPeer& peer,
                                                  const ChannelRequestHeader& header) {
    HRESULT result = S_OK;
    m_exports.Interface(header.object, header.iid, peer.id, &result);
    if (result == RPC_E_DISCONNECTED) {
        return AnswerWith(header.call, result);
    }
    return AnswerWith(header.call, S_OK, ipc::Encode(ResultAnswer{result}));
}

ChannelReply ChannelRequests::ServeCall(const ChannelPeer& peer, const ChannelRequestHeader& header,
                                        MarshalReader& body) {
    HRESULT result = S_OK;
    void* pointer = m_exports.Interface(header.object, header.iid, peer.id, &result);
    if (pointer == nullptr) {
        return AnswerWith(header.call, result);
    }
    RemoteInterfaceEntry entry;
    if (!FindRemoteInterface(header.iid, &entry)) {
        return AnswerWith(header.call, E_NOINTERFACE);
    }
    // The call holds the object: a release that runs while the call waits dispatching messages
    // (its client's connection closed) must not pull the object from under it.
    auto* object = static_cast<IUnknown*>(pointer);
    object->AddRef();
    MarshalWriter out;
    HRESULT status = S_OK;
    {
        ExportedObjects* const outer = t_callExports;
        t_callExports = &m_exports;
        const ComCallScope scope(ComCaller{static_cast<DWORD>(peer.processId), peer.userId, peer.socket},
                                 peer.id);
        const DeferrableCallScope deferrable(header.call, peer.socket, peer.send);
        // Whatever the method raised, out of memory included, reaches the client as a server fault.
        status =
            GuardAnswer(RPC_E_SERVERFAULT, [&] { return entry.callStub(pointer, header.slot, body, out); });
        t_callExports = outer;
    }
    object->Release();
    if (status == kCallAnswerDeferred) {
        return ChannelReply{}; // whoever took the answer sends it
    }
    return AnswerWith(header.call, status, status == S_OK ? out.Bytes() : std::vector<std::uint8_t>());
}

ChannelReply ChannelRequests::ServeGetClassObject(const ChannelPeer& peer, const ChannelRequestHeader& header,
                                                  MarshalReader& body) {
    InterfaceBody wanted;
    body(wanted);
    if (!body.Complete()) {
        return AnswerWith(header.call, RPC_X_BAD_STUB_DATA_HR);
    }
    const IID& riid = wanted.iid;
    HRESULT result = CO_E_SERVER_STOPPING; // the class was revoked since the client looked it up
    std::uint64_t object = 0;
    if (IUnknown* classObject = RegisteredClasses::Instance().Find(header.iid)) {
        void* pointer = nullptr;
        result = classObject->QueryInterface(riid, &pointer);
        if (SUCCEEDED(result) && pointer != nullptr) {
            object = m_exports.Export(pointer, riid, peer.id);
            static_cast<IUnknown*>(pointer)->Release();
            if (object == 0) {
                result = E_NOINTERFACE;
            }
        }
        classObject->Release();
    }
    return AnswerWith(header.call, S_OK, ipc::Encode(ObjectAnswer{result, object}));
}

} // namespace platform
