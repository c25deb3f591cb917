// The proxy and stub of IClassFactory, the one interface whose method hands out an interface
// pointer: CreateInstance makes the object in the server and hands it to the calling
// connection. LockServer stays in the client: a lock holds the class object's proxy (and with it
// the server's class object) until it is unlocked.
#include <atomic>

#include "platform/ole32/remote/channel_requests.h"
#include "platform/ole32/remote/interface_proxy.h"
#include "platform/ole32/remote/remote_object.h"

namespace platform {
namespace {

constexpr std::uint32_t kCreateInstanceSlot = 3;

class ClassFactoryProxy final : public InterfaceProxy<IClassFactory> {
public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override {
        if (ppvObject == nullptr) {
            return E_POINTER;
        }
        *ppvObject = nullptr;
        if (pUnkOuter != nullptr) {
            return CLASS_E_NOAGGREGATION; // an object in another process cannot be aggregated
        }
        MarshalWriter writer;
        writer(InterfaceBody{riid});
        std::vector<std::uint8_t> answer;
        if (const HRESULT status = Invoke(kCreateInstanceSlot, writer, &answer); FAILED(status)) {
            return status;
        }
        return RemoteObject::UnmarshalAnswer(Owner()->Connection(), answer, riid, ppvObject);
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override {
        if (fLock) {
            m_locks.fetch_add(1);
            AddRef();
            return S_OK;
        }
        LONG locks = m_locks.load();
        while (locks > 0 && !m_locks.compare_exchange_weak(locks, locks - 1)) {
        }
        if (locks > 0) {
            Release();
        }
        return S_OK;
    }

private:
    std::atomic<LONG> m_locks{0};
};

RemoteInterfaceProxy* MakeClassFactoryProxy() {
    return new ClassFactoryProxy();
}

HRESULT CallClassFactoryStub(void* object, std::uint32_t slot, MarshalReader& in, MarshalWriter& out) {
    if (slot != kCreateInstanceSlot) {
        return RPC_S_PROCNUM_OUT_OF_RANGE_HR;
    }
    InterfaceBody wanted;
    in(wanted);
    if (!in.Complete()) {
        return RPC_X_BAD_STUB_DATA_HR;
    }
    const IID& riid = wanted.iid;
    void* made = nullptr;
    HRESULT result = static_cast<IClassFactory*>(object)->CreateInstance(nullptr, riid, &made);
    std::uint64_t exported = 0;
    if (SUCCEEDED(result) && made != nullptr) {
        exported = ChannelRequests::ExportToCaller(made, riid);
        static_cast<IUnknown*>(made)->Release(); // the export holds its own reference
        if (exported == 0) {
            result = E_NOINTERFACE;
        }
    } else if (SUCCEEDED(result)) {
        result = E_NOINTERFACE; // success without an object
    }
    out(ObjectAnswer{result, exported});
    return S_OK;
}

[[maybe_unused]] const bool g_registered =
    RegisterRemoteInterfaceEntry(IID_IClassFactory, &MakeClassFactoryProxy, &CallClassFactoryStub);

} // namespace
} // namespace platform
