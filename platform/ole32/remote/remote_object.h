// The client's proxy of one object in a local server: the object's identity (its IUnknown), the
// reference count its interface proxies share, and the references the server counts for this
// process's connection, all given back in one release when the last local reference goes.
// QueryInterface asks the server for each interface the first time and keeps its proxy.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ole32/remote/channel_connection.h"
#include "platform/ole32/remote/interface_proxy.h"
#include "platform/ole32/unknown.h"

namespace platform {

class RemoteObject final : public IUnknown {
public:
    // The proxy of the object that an answer named, answering riid, with the references the
    // answer carried added to those the proxy gives back. E_NOINTERFACE for an interface this
    // process has no proxy for.
    static HRESULT Unmarshal(const std::shared_ptr<ChannelConnection>& connection, std::uint64_t object,
                             REFIID riid, void** ppv);
    // The same for an answer that carries the server's HRESULT and then the object: a failure
    // answer is returned as it is, a success code survives the unmarshalling.
    static HRESULT UnmarshalAnswer(const std::shared_ptr<ChannelConnection>& connection,
                                   const std::vector<std::uint8_t>& answer, REFIID riid, void** ppv);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT Invoke(REFIID iid, std::uint32_t slot, const MarshalWriter& arguments,
                   std::vector<std::uint8_t>* answer);

    const std::shared_ptr<ChannelConnection>& Connection() const { return m_connection; }

private:
    RemoteObject(std::shared_ptr<ChannelConnection> connection, std::uint64_t object);
    ~RemoteObject();

    // AddRef unless the count has reached 0 already (the object is on its way out).
    bool AddRefUnlessGone();
    void* FindProxy(REFIID riid);

    const std::shared_ptr<ChannelConnection> m_connection;
    const std::uint64_t m_object;
    std::atomic<ULONG> m_references{1};
    std::atomic<std::uint64_t> m_remoteReferences{0};
    std::mutex m_mutex;
    std::vector<std::unique_ptr<RemoteInterfaceProxy>> m_proxies;
};

} // namespace platform
