// RemoteInterfaceProxy and RemoteObject: calls sent through the connection, and the identity and reference
// counts the proxies share.
#include "platform/ole32/remote/remote_object.h"

#include "platform/ole32/com_errors.h"

namespace platform {

// Interface proxies forward their calls and their IUnknown methods to the RemoteObject that owns
// them, which sends calls over the connection with the object's number, the interface and the
// slot. Unmarshal turns an object number from an answer into that RemoteObject, using the
// connection's table so that a live proxy is reused. QueryInterface adds interface proxies as they
// are asked for. The table is guarded by the connection's mutex and the list of proxies by the
// object's own. The last Release takes the object out of the table, then tells the server how many
// references to drop.
HRESULT RemoteInterfaceProxy::Invoke(std::uint32_t slot, const MarshalWriter& arguments,
                                     std::vector<std::uint8_t>* answer) {
    return m_owner->Invoke(m_iid, slot, arguments, answer);
}

HRESULT RemoteInterfaceProxy::OwnerQueryInterface(REFIID riid, void** ppv) {
    return m_owner->QueryInterface(riid, ppv);
}

ULONG RemoteInterfaceProxy::OwnerAddRef() {
    return m_owner->AddRef();
}

ULONG RemoteInterfaceProxy::OwnerRelease() {
    return m_owner->Release();
}

RemoteObject::RemoteObject(std::shared_ptr<ChannelConnection> connection, std::uint64_t object)
    : m_connection(std::move(connection)), m_object(object) {}

RemoteObject::~RemoteObject() = default;

HRESULT RemoteObject::UnmarshalAnswer(const std::shared_ptr<ChannelConnection>& connection,
                                      const std::vector<std::uint8_t>& answer, REFIID riid, void** ppv) {
    ObjectAnswer made;
    if (!ipc::Decode(answer, made)) {
        return RPC_X_BAD_STUB_DATA_HR;
    }
    if (FAILED(made.result)) {
        return made.result;
    }
    const HRESULT hr = Unmarshal(connection, made.object, riid, ppv);
    return FAILED(hr) ? hr : made.result;
}

HRESULT RemoteObject::Unmarshal(const std::shared_ptr<ChannelConnection>& connection, std::uint64_t object,
                                REFIID riid, void** ppv) {
    *ppv = nullptr;
    RemoteObject* proxy = nullptr;
    {
        std::lock_guard lock(connection->ObjectsMutex());
        auto& objects = connection->Objects();
        const auto found = objects.find(object);
        // An entry can have a count of 0 while its Release still waits for this mutex. Such an
        // object cannot be revived, so a new proxy takes its place in the table.
        if (found != objects.end() && found->second->AddRefUnlessGone()) {
            proxy = found->second;
        } else {
            proxy = new (std::nothrow) RemoteObject(connection, object);
            if (proxy == nullptr) {
                // The answer brought one server reference and there is no proxy to own it, so it
                // is given back at once.
                connection->Notify(ChannelKind::Release, object, ipc::Encode(ReleaseBody{1}));
                return E_OUTOFMEMORY;
            }
            objects[object] = proxy;
        }
        // Counts one server reference per answer: three answers naming this object make the last
        // Release send ReleaseBody{3}.
        proxy->m_remoteReferences.fetch_add(1);
    }
    const HRESULT hr = proxy->QueryInterface(riid, ppv);
    // Drops the reference held during the query. If the query failed on a new proxy this is the
    // last one, and Release gives the server's reference back.
    proxy->Release();
    return hr;
}

bool RemoteObject::AddRefUnlessGone() {
    ULONG count = m_references.load();
    while (count != 0) {
        // A failed exchange reloads count. If it was 1 and another thread's Release made it 0, the
        // loop ends and the object stays gone.
        if (m_references.compare_exchange_weak(count, count + 1)) {
            return true;
        }
    }
    return false;
}

ULONG RemoteObject::AddRef() {
    return m_references.fetch_add(1) + 1;
}

ULONG RemoteObject::Release() {
    const ULONG left = m_references.fetch_sub(1) - 1;
    if (left != 0) {
        return left;
    }
    {
        std::lock_guard lock(m_connection->ObjectsMutex());
        auto& objects = m_connection->Objects();
        const auto found = objects.find(m_object);
        // Unmarshal may already have put a newer proxy under the same number; that entry must
        // stay.
        if (found != objects.end() && found->second == this) {
            objects.erase(found);
        }
    }
    m_connection->Notify(ChannelKind::Release, m_object, ipc::Encode(ReleaseBody{m_remoteReferences.load()}));
    delete this;
    return 0;
}

// The caller holds m_mutex. Proxies are held by pointer and not removed while the object lives, so
// an interface pointer stays valid when the vector grows.
void* RemoteObject::FindProxy(REFIID riid) {
    for (const auto& proxy : m_proxies) {
        if (proxy->m_iid == riid) {
            return proxy->InterfacePointer();
        }
    }
    return nullptr;
}

HRESULT RemoteObject::QueryInterface(REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr) {
        return E_POINTER;
    }
    *ppvObject = nullptr;
    // The object itself answers for IUnknown, so each query gives the same pointer, as COM
    // identity requires, without asking the server.
    if (riid == IID_IUnknown) {
        AddRef();
        *ppvObject = static_cast<IUnknown*>(this);
        return S_OK;
    }
    {
        std::lock_guard lock(m_mutex);
        if (void* known = FindProxy(riid)) {
            AddRef();
            *ppvObject = known;
            return S_OK;
        }
    }
    RemoteInterfaceEntry entry;
    // Looked up before the request, so an interface without a local proxy costs no trip to the
    // server.
    if (!FindRemoteInterface(riid, &entry)) {
        return E_NOINTERFACE;
    }
    std::vector<std::uint8_t> answer;
    // Sent without holding m_mutex, so other threads can still get known interfaces while this one
    // waits for the server.
    if (const HRESULT status =
            m_connection->Request(ChannelKind::QueryInterface, m_object, riid, 0, {}, &answer);
        FAILED(status)) {
        return status;
    }
    ResultAnswer asked;
    if (!ipc::Decode(answer, asked)) {
        return RPC_X_BAD_STUB_DATA_HR;
    }
    if (FAILED(asked.result)) {
        return asked.result;
    }
    std::lock_guard lock(m_mutex);
    void* pointer = FindProxy(riid); // another thread may have asked at the same time
    if (pointer == nullptr) {
        std::unique_ptr<RemoteInterfaceProxy> proxy(entry.makeProxy());
        if (proxy == nullptr) {
            return E_OUTOFMEMORY;
        }
        // A plain pointer without AddRef: the object owns its proxies, and a counted reference
        // back would keep it alive for good.
        proxy->m_owner = this;
        proxy->m_iid = riid;
        pointer = proxy->InterfacePointer();
        m_proxies.push_back(std::move(proxy));
    }
    AddRef();
    *ppvObject = pointer;
    return S_OK;
}

HRESULT RemoteObject::Invoke(REFIID iid, std::uint32_t slot, const MarshalWriter& arguments,
                             std::vector<std::uint8_t>* answer) {
    return m_connection->Request(ChannelKind::Call, m_object, iid, slot, arguments.Bytes(), answer);
}

} // namespace platform
