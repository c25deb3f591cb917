// The toolkit that makes an interface's proxy and stub one short declaration each.
//
//     // The methods that cross, by vtable slot (IUnknown holds 0 to 2) and direction of each
//     // parameter:
//     using AddCall = platform::RemoteMethod<3, &ICalc::Add, platform::In, platform::In, platform::Out>;
//
//     // The proxy: one line per method.
//     class CalcProxy final : public platform::InterfaceProxy<ICalc> {
//         HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, LONG* sum) override { return Forward<AddCall>(a, b,
//         sum); }
//     };
//
//     // The registration, in client and server alike; the stub comes from the method list.
//     [[maybe_unused]] const bool registered = platform::RegisterRemoteInterface<CalcProxy, AddCall>();
//
// HRESULTs cross unchanged, success codes other than S_OK included. A proxy may be called from
// several threads at once; the calls run in the server as its main thread takes them.
#pragma once

#include <cstdint>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/ole32/remote/channel_frame.h"
#include "platform/ole32/remote/deferred_answer.h"
#include "platform/ole32/remote/marshal_params.h"
#include "platform/ole32/remote/proxy_stub_registry.h"

namespace platform {

class RemoteObject;

// What every interface proxy shares: its owner, the proxy of the remote object, which holds the
// object's identity, its reference count and the connection.
class RemoteInterfaceProxy {
public:
    virtual ~RemoteInterfaceProxy() = default;

    // This proxy as a pointer to its interface.
    virtual void* InterfacePointer() = 0;

    // Sends the call and waits for its answer; S_OK with the answer's body, or an RPC failure
    // (HRESULT of RPC_S_SERVER_UNAVAILABLE once the server is gone).
    HRESULT Invoke(std::uint32_t slot, const MarshalWriter& arguments, std::vector<std::uint8_t>* answer);

    RemoteObject* Owner() const { return m_owner; }

protected:
    HRESULT OwnerQueryInterface(REFIID riid, void** ppv);
    ULONG OwnerAddRef();
    ULONG OwnerRelease();

private:
    friend class RemoteObject;
    RemoteObject* m_owner = nullptr;
    IID m_iid{};
};

template <auto Method> struct MethodOf;
template <class I, class... P, HRESULT (STDMETHODCALLTYPE I::*M)(P...)> struct MethodOf<M> {
    using Interface = I;
    using Parameters = std::tuple<P...>;
};

template <class Interface, auto Method, class Directions, class Parameters> struct MethodCodec;
template <class Interface, auto Method, class... Directions, class... P>
struct MethodCodec<Interface, Method, std::tuple<Directions...>, std::tuple<P...>> {
    static_assert(sizeof...(Directions) == sizeof...(P), "one direction for each parameter");

    // The parameters live on the heap: a method that defers its answer (deferred_answer.h) has
    // them written when the answer is completed.
    static HRESULT Serve(Interface* object, MarshalReader& in, MarshalWriter& out) {
        auto params = std::make_shared<std::tuple<typename Param<Directions, P>::Slot...>>();
        return ServeWith(object, in, out, params, std::index_sequence_for<P...>{});
    }

    static HRESULT Forward(RemoteInterfaceProxy& proxy, std::uint32_t slot, P... arguments) {
        MarshalWriter writer;
        if (!(Param<Directions, P>::Send(writer, arguments) && ...) || writer.TooLarge()) {
            return RPC_X_BAD_STUB_DATA_HR;
        }
        std::vector<std::uint8_t> answer;
        if (const HRESULT status = proxy.Invoke(slot, writer, &answer); FAILED(status)) {
            return status;
        }
        MarshalReader reader(answer);
        std::uint32_t result = 0;
        if (!reader.GetU32(result) || !(Param<Directions, P>::Receive(reader, arguments) && ...) ||
            !reader.Complete()) {
            return RPC_X_BAD_STUB_DATA_HR;
        }
        return static_cast<HRESULT>(result);
    }

private:
    template <class Slots, std::size_t... Is>
    static HRESULT ServeWith(Interface* object, MarshalReader& in, MarshalWriter& out,
                             const std::shared_ptr<Slots>& params, std::index_sequence<Is...>) {
        if (!(std::get<Is>(*params).Read(in) && ...) || !in.Complete()) {
            return RPC_X_BAD_STUB_DATA_HR;
        }
        const HRESULT result = (object->*Method)(std::get<Is>(*params).Argument()...);
        if (std::shared_ptr<DeferredAnswer> deferred = DeferrableCallScope::TakenByCurrentCall()) {
            deferred->SetWriter([params](HRESULT later, MarshalWriter& writer) {
                writer.PutU32(static_cast<std::uint32_t>(later));
                return (std::get<Is>(*params).Write(writer) && ...);
            });
            return kCallAnswerDeferred;
        }
        out.PutU32(static_cast<std::uint32_t>(result));
        if (!(std::get<Is>(*params).Write(out) && ...) || out.TooLarge()) {
            return RPC_X_BAD_STUB_DATA_HR;
        }
        return S_OK;
    }
};

// One method that crosses: its vtable slot, the method and the direction of each parameter.
template <std::uint32_t Slot, auto Method, class... Directions> struct RemoteMethod {
    static_assert(Slot >= 3, "slots 0 to 2 are IUnknown's");
    static constexpr std::uint32_t kSlot = Slot;
    using Interface = typename MethodOf<Method>::Interface;
    using Codec =
        MethodCodec<Interface, Method, std::tuple<Directions...>, typename MethodOf<Method>::Parameters>;
};

// Base is the interface, or a class over it that implements the methods that do not cross (the
// IDispatch part of a dual interface).
template <class I, class Base = I> class InterfaceProxy : public Base, public RemoteInterfaceProxy {
public:
    using Interface = I;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        return OwnerQueryInterface(riid, ppvObject);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return OwnerAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return OwnerRelease(); }

    void* InterfacePointer() override { return static_cast<I*>(this); }

protected:
    template <class M, class... A> HRESULT Forward(A&&... arguments) {
        static_assert(std::is_same_v<typename M::Interface, I>, "a method of this proxy's interface");
        return M::Codec::Forward(*this, M::kSlot, std::forward<A>(arguments)...);
    }
};

template <class Proxy, class... Methods> struct RemoteInterfaceOf {
    using Interface = typename Proxy::Interface;

    static RemoteInterfaceProxy* Make() { return new Proxy(); }

    static HRESULT Call(void* object, std::uint32_t slot, MarshalReader& in, MarshalWriter& out) {
        HRESULT status = RPC_S_PROCNUM_OUT_OF_RANGE_HR;
        auto* target = static_cast<Interface*>(object);
        (void)((slot == Methods::kSlot ? (status = Methods::Codec::Serve(target, in, out), true) : false) ||
               ...);
        return status;
    }
};

// Registers the proxy and the stub of Proxy::Interface for this process.
template <class Proxy, class... Methods> bool RegisterRemoteInterface() {
    static_assert((std::is_same_v<typename Methods::Interface, typename Proxy::Interface> && ...),
                  "every method belongs to the proxy's interface");
    using Entry = RemoteInterfaceOf<Proxy, Methods...>;
    return RegisterRemoteInterfaceEntry(IidOf<typename Proxy::Interface>(), &Entry::Make, &Entry::Call);
}

} // namespace platform
