// The source side of a connection point, for objects that fire events to advised sinks.
//
// A ConnectionPoint lives inside the object that offers it (a member), is reached through the
// object's IConnectionPointContainer::FindConnectionPoint, and counts its references on that
// container. Advise asks the sink for the connection interface (CONNECT_E_CANNOTCONNECT when it
// lacks it) and hands back a cookie, never 0; Unadvise of a cookie that names no connection gives
// CONNECT_E_NOCONNECTION. Events go to a snapshot of the sinks taken when firing starts, outside
// the point's lock, so a sink may unadvise from inside its handler.
#pragma once

#include <initializer_list>
#include <mutex>
#include <vector>

#include "platform/ole32/connection_point_interfaces.h"
#include "platform/oleaut32/dispatch.h"

namespace platform {

class ConnectionPoint final : public IConnectionPoint {
public:
    ConnectionPoint(IConnectionPointContainer& container, REFIID iid);
    ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* pIID) override;
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwCookie) override;
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** ppEnum) override;

    const IID& ConnectionInterface() const { return m_iid; }

    // The advised sinks, as pointers to the connection interface, each with a reference that the
    // caller releases.
    std::vector<IUnknown*> Sinks() const;

    // For a dispatch connection interface: calls Invoke(dispid, ...) as a method on every sink.
    // S_OK when every sink accepted it, else the first failure; every sink is called.
    HRESULT InvokeSinks(DISPID dispid, DISPPARAMS* params);

private:
    struct Connection {
        DWORD cookie;
        IUnknown* sink;
    };

    IConnectionPointContainer& m_container;
    const IID m_iid;
    mutable std::mutex m_mutex;
    std::vector<Connection> m_connections;
    DWORD m_lastCookie = 0;
};

// FindConnectionPoint over the object's points: an AddRef'd point for riid, E_POINTER for a null
// ppCP, CONNECT_E_NOCONNECTION for an interface none of them serves.
HRESULT FindConnectionPointIn(std::initializer_list<ConnectionPoint*> points, REFIID riid,
                              IConnectionPoint** ppCP);

} // namespace platform
