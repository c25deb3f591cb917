// The remote methods of IKRNHAL, slot by slot, and their registration as its proxy and stub.
#include "interfaces/KRNHALRemote.h"

#include "interfaces/KRNHAL.h"
#include "platform/ole32/remote/interface_proxy.h"
#include "platform/oleaut32/automation_marshal.h"

namespace krn_interfaces {
namespace {

using platform::In;
using platform::InOut;
using platform::Out;
using platform::RemoteMethod;

// Slots 3 to 6 are IDispatch's, which does not cross: clients call through the vtable.
using LockScannerCall = RemoteMethod<7, &IKRNHAL::LockScanner, In, Out, In>;
using UnlockScannerCall = RemoteMethod<8, &IKRNHAL::UnlockScanner, Out>;
using ControlCall = RemoteMethod<9, &IKRNHAL::Control, In, In, Out, InOut, InOut>;
using ReadCall = RemoteMethod<10, &IKRNHAL::Read, In, In, In>;

// Each override only hands its arguments to the RemoteMethod alias of its slot, and the In, Out
// and InOut marks there decide what travels each way. A change to a method's parameters therefore
// has to be made in the alias and in the override alike, in the same order.
class KRNHALProxy final
    : public platform::InterfaceProxy<IKRNHAL, platform::DispatchWithoutTypeInfo<IKRNHAL>> {
public:
    HRESULT STDMETHODCALLTYPE LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) override {
        return Forward<LockScannerCall>(lPID, lpStatus, dwTimeout);
    }
    HRESULT STDMETHODCALLTYPE UnlockScanner(LONG* lpStatus) override {
        return Forward<UnlockScannerCall>(lpStatus);
    }
    // Both variants are InOut, so the type the caller set in pvBufOut reaches the service along
    // with the call.
    HRESULT STDMETHODCALLTYPE Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                                      VARIANT* pvBufOut) override {
        return Forward<ControlCall>(lCC, strXMLIn, strXMLOut, pvBufIn, pvBufOut);
    }
    // All three arguments are In, so only the HRESULT comes back through the call; the image bytes
    // and metadata arrive in the buffers that the two names stand for.
    HRESULT STDMETHODCALLTYPE Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) override {
        return Forward<ReadCall>(strMMRasterName, strMMMetaData, lSessionBoundary);
    }
};

} // namespace

bool RegisterKRNHALRemoting() {
    // A function-local static is initialised once even when threads race here. A false result is
    // kept too, so a later call does not try again.
    static const bool registered =
        platform::RegisterRemoteInterface<KRNHALProxy, LockScannerCall, UnlockScannerCall, ControlCall,
                                          ReadCall>();
    return registered;
}

} // namespace krn_interfaces
