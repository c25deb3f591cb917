// ConnectionPoint: its IUnknown through the container, Advise and Unadvise with their cookies, the sinks
// enumerated, and the events fired to them.
#include "platform/atl/connection_point.h"

#include "platform/core/entry_guard.h"
#include "platform/ole32/guid_strings.h"

namespace platform {

// Keeps the sinks advised on one connection interface and calls them when an event is fired.
// Advise stores a sink under a cookie, and Unadvise finds it again by that cookie. InvokeSinks
// walks the list that Sinks copies, so the mutex, which guards the connections and the last
// cookie, is free while handlers run. AtlAdvise and AtlUnadvise are the client's side and do the
// lookup through the container and the call in one step.
ConnectionPoint::ConnectionPoint(IConnectionPointContainer& container, REFIID iid)
    : m_container(container), m_iid(iid) {}

ConnectionPoint::~ConnectionPoint() {
    // Sinks that were never unadvised still hold the reference taken in Advise.
    for (const Connection& connection : m_connections) {
        connection.sink->Release();
    }
}

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IConnectionPoint)) {
        *ppvObject = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

ULONG ConnectionPoint::AddRef() {
    // The point has no count of its own, so a client holding only the point keeps the whole
    // container alive.
    return m_container.AddRef();
}

ULONG ConnectionPoint::Release() {
    return m_container.Release();
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* pIID) {
    if (pIID == nullptr) {
        return E_POINTER;
    }
    *pIID = m_iid;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
    if (ppCPC == nullptr) {
        return E_POINTER;
    }
    // This reference belongs to the caller, who must release it.
    m_container.AddRef();
    *ppCPC = &m_container;
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
    if (pdwCookie == nullptr) {
        return E_POINTER;
    }
    *pdwCookie = 0;
    if (pUnkSink == nullptr) {
        return E_POINTER;
    }
    IUnknown* sink = nullptr;
    // The reference that QueryInterface returns is the one the connection keeps. The call runs
    // before the lock is taken because it enters the sink's code.
    if (FAILED(pUnkSink->QueryInterface(m_iid, reinterpret_cast<void**>(&sink))) || sink == nullptr) {
        return CONNECT_E_CANNOTCONNECT;
    }
    std::lock_guard lock(m_mutex);
    // After 4294967295 the counter wraps to 0, which is skipped, so the next cookie is 1.
    if (++m_lastCookie == 0) {
        ++m_lastCookie;
    }
    const HRESULT added = platform::GuardHresult([&] {
        m_connections.push_back({m_lastCookie, sink});
        return S_OK;
    });
    if (FAILED(added)) {
        // The sink was not stored, so nothing else would release its reference. The caller's
        // cookie stays 0.
        sink->Release();
        return added;
    }
    *pdwCookie = m_lastCookie;
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD dwCookie) {
    IUnknown* sink = nullptr;
    {
        // The lock covers only the search and the removal. Release comes after it because it may
        // run the sink's destructor, and a call from there back into this point would block on the
        // mutex.
        std::lock_guard lock(m_mutex);
        for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
            if (it->cookie == dwCookie) {
                sink = it->sink;
                m_connections.erase(it);
                break;
            }
        }
    }
    if (sink == nullptr) {
        return CONNECT_E_NOCONNECTION;
    }
    sink->Release();
    return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** ppEnum) {
    if (ppEnum != nullptr) {
        *ppEnum = nullptr;
    }
    return E_NOTIMPL;
}

std::vector<IUnknown*> ConnectionPoint::Sinks() const {
    std::lock_guard lock(m_mutex);
    std::vector<IUnknown*> sinks;
    // Reserving first means push_back cannot throw after an AddRef and lose that reference.
    sinks.reserve(m_connections.size());
    for (const Connection& connection : m_connections) {
        connection.sink->AddRef();
        sinks.push_back(connection.sink);
    }
    return sinks;
}

HRESULT ConnectionPoint::InvokeSinks(DISPID dispid, DISPPARAMS* params) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    HRESULT result = S_OK;
    // The reference in the list keeps a sink alive even if a handler unadvises it meanwhile; such
    // a sink still receives this event.
    for (IUnknown* sink : Sinks()) {
        // The sink was asked for the dispatch connection interface, which begins with IDispatch.
        auto* dispatch = static_cast<IDispatch*>(sink);
        VARIANT answer;
        VariantInit(&answer);
        const HRESULT hr = dispatch->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                            params != nullptr ? params : &none, &answer, nullptr, nullptr);
        // Frees whatever the sink returned, as the answer is not used.
        VariantClear(&answer);
        // Only the first failure is kept: S_OK, E_FAIL, E_POINTER gives E_FAIL.
        if (FAILED(hr) && SUCCEEDED(result)) {
            result = hr;
        }
        sink->Release();
    }
    return result;
}

HRESULT FindConnectionPointIn(std::initializer_list<ConnectionPoint*> points, REFIID riid,
                              IConnectionPoint** ppCP) {
    if (ppCP == nullptr) {
        return E_POINTER;
    }
    *ppCP = nullptr;
    for (ConnectionPoint* point : points) {
        // Null entries in the list are skipped.
        if (point != nullptr && IsEqualIID(point->ConnectionInterface(), riid)) {
            point->AddRef();
            *ppCP = point;
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

} // namespace platform

HRESULT AtlAdvise(IUnknown* pUnkCP, IUnknown* pUnk, const IID& iid, LPDWORD pdw) {
    if (pUnkCP == nullptr || pUnk == nullptr || pdw == nullptr) {
        return E_INVALIDARG;
    }
    IConnectionPointContainer* container = nullptr;
    HRESULT hr = pUnkCP->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    if (FAILED(hr)) {
        return hr;
    }
    IConnectionPoint* point = nullptr;
    hr = container->FindConnectionPoint(iid, &point);
    // Released before hr is checked, so both outcomes are covered; a point that was found carries
    // its own reference.
    container->Release();
    if (FAILED(hr)) {
        return hr;
    }
    hr = point->Advise(pUnk, pdw);
    point->Release();
    return hr;
}

HRESULT AtlUnadvise(IUnknown* pUnkCP, const IID& iid, DWORD dw) {
    if (pUnkCP == nullptr) {
        return E_INVALIDARG;
    }
    IConnectionPointContainer* container = nullptr;
    HRESULT hr = pUnkCP->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    if (FAILED(hr)) {
        return hr;
    }
    IConnectionPoint* point = nullptr;
    hr = container->FindConnectionPoint(iid, &point);
    container->Release();
    if (FAILED(hr)) {
        return hr;
    }
    // dw must come from an Advise on the same source and iid, since each point numbers its own
    // cookies.
    hr = point->Unadvise(dw);
    point->Release();
    return hr;
}
