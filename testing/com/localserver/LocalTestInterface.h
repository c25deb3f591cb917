// The interface that the local-server tests call across processes, its proxy and its stub, as
// the test server program and the test clients both declare them.
#pragma once

#include "platform/ole32/remote/interface_proxy.h"
#include "platform/ole32/unknown.h"
#include "platform/oleaut32/automation_marshal.h"

// Carries calls on ITestLocal from a client process to the test server. A client's call lands on
// TestLocalProxy, whose methods hand their arguments to Forward together with a RemoteMethod
// alias; the alias ties a method number to a member of ITestLocal and gives each parameter its
// direction. RegisterRemoteInterface receives the proxy and the aliases in each program that
// includes the header. The interface, the aliases, the proxy and that registration describe the
// same methods, so a change to one has to be made in all four.
inline constexpr CLSID CLSID_TestLocal = {
    0x5A1E0D01, 0x2C4B, 0x4E7A, {0x8D, 0x21, 0x6A, 0x10, 0x3C, 0x9F, 0x52, 0x01}};
inline constexpr IID IID_ITestLocal = {
    0x5A1E0D10, 0x2C4B, 0x4E7A, {0x8D, 0x21, 0x6A, 0x10, 0x3C, 0x9F, 0x52, 0x10}};

// Room for one answer of WhereAmI, with the fields in the order of its parameters. The call ran on
// the server's main thread when threadId equals mainThreadId.
struct TestLocation {
    DWORD threadId;
    DWORD mainThreadId;
    DWORD callerProcessId;
    DWORD callerUserId;
    DWORD serverProcessId;
};

// The order of the methods is part of the contract. IUnknown takes numbers 0 to 2, so Add is 3 and
// Wide is 13, as the aliases below repeat by hand. A method inserted in the middle shifts the
// number of each one after it, and client and server must agree on them.
struct ITestLocal : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, LONG* sum) = 0;
    // Where the call ran and who the server saw calling.
    virtual HRESULT STDMETHODCALLTYPE WhereAmI(DWORD* threadId, DWORD* mainThreadId, DWORD* callerProcessId,
                                               DWORD* callerUserId, DWORD* serverProcessId) = 0;
    // The copy is a new string that the caller frees; a null text gives a null copy.
    virtual HRESULT STDMETHODCALLTYPE EchoText(BSTR text, BSTR* copy) = 0;
    virtual HRESULT STDMETHODCALLTYPE EchoVariant(VARIANT* value, VARIANT* copy) = 0;
    // Negates the number and appends "!" to the text (a null text stays null).
    virtual HRESULT STDMETHODCALLTYPE Change(LONGLONG* number, BSTR* text) = 0;
    // The number comes back as the call's own HRESULT, so a test can choose the failure or success
    // code that it sees return.
    virtual HRESULT STDMETHODCALLTYPE Answer(LONG result) = 0;
    // WaitWithMessageLoop on the server's one signal (auto-reset); the wait's result.
    virtual HRESULT STDMETHODCALLTYPE WaitForSignal(DWORD timeoutMs, DWORD* waitResult) = 0;
    // Sets the event that WaitForSignal waits on; with no wait under way it stays set for the next
    // one.
    virtual HRESULT STDMETHODCALLTYPE Signal() = 0;
    // Live test objects in the server, and how many were destroyed off its main thread.
    virtual HRESULT STDMETHODCALLTYPE Stats(LONG* live, LONG* destroyedOffMainThread) = 0;
    // The reversed array is new and belongs to the caller. Null bytes give a null array and
    // S_FALSE.
    virtual HRESULT STDMETHODCALLTYPE Reverse(SAFEARRAY* bytes, SAFEARRAY** reversed) = 0;
    virtual HRESULT STDMETHODCALLTYPE Wide(ULONGLONG value, ULONG small, ULONGLONG* sum) = 0;
};

// Lets templates that know the interface only as a type find its IID.
template <> struct platform::InterfaceTraits<ITestLocal> {
    static constexpr const IID& Id() { return IID_ITestLocal; }
};

namespace local_tests {

// ITestLocal for a test object that only adds: every other method answers E_NOTIMPL.
class TestLocalAdder : public ITestLocal {
public:
    // None of these stubs writes its out parameters, so a caller must look at the HRESULT before
    // it reads them. Add stays pure, and a derived class has to supply it.
    HRESULT STDMETHODCALLTYPE WhereAmI(DWORD*, DWORD*, DWORD*, DWORD*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EchoText(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EchoVariant(VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Change(LONGLONG*, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Answer(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE WaitForSignal(DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Signal() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stats(LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reverse(SAFEARRAY*, SAFEARRAY**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Wide(ULONGLONG, ULONG, ULONGLONG*) override { return E_NOTIMPL; }
};

using platform::In;
using platform::InOut;
using platform::Out;
using platform::RemoteMethod;

using AddCall = RemoteMethod<3, &ITestLocal::Add, In, In, Out>;
using WhereAmICall = RemoteMethod<4, &ITestLocal::WhereAmI, Out, Out, Out, Out, Out>;
using EchoTextCall = RemoteMethod<5, &ITestLocal::EchoText, In, Out>;
using EchoVariantCall = RemoteMethod<6, &ITestLocal::EchoVariant, In, Out>;
using ChangeCall = RemoteMethod<7, &ITestLocal::Change, InOut, InOut>;
using AnswerCall = RemoteMethod<8, &ITestLocal::Answer, In>;
using WaitForSignalCall = RemoteMethod<9, &ITestLocal::WaitForSignal, In, Out>;
using SignalCall = RemoteMethod<10, &ITestLocal::Signal>;
using StatsCall = RemoteMethod<11, &ITestLocal::Stats, Out, Out>;
using ReverseCall = RemoteMethod<12, &ITestLocal::Reverse, In, Out>;
using WideCall = RemoteMethod<13, &ITestLocal::Wide, In, In, Out>;

// The client's side of the interface: a method here does no work of its own, and the result of
// Forward is its result. The arguments must keep the order of the alias, since the directions are
// matched by position.
class TestLocalProxy final : public platform::InterfaceProxy<ITestLocal> {
public:
    HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, LONG* sum) override { return Forward<AddCall>(a, b, sum); }
    HRESULT STDMETHODCALLTYPE WhereAmI(DWORD* threadId, DWORD* mainThreadId, DWORD* callerProcessId,
                                       DWORD* callerUserId, DWORD* serverProcessId) override {
        return Forward<WhereAmICall>(threadId, mainThreadId, callerProcessId, callerUserId, serverProcessId);
    }
    HRESULT STDMETHODCALLTYPE EchoText(BSTR text, BSTR* copy) override {
        return Forward<EchoTextCall>(text, copy);
    }
    HRESULT STDMETHODCALLTYPE EchoVariant(VARIANT* value, VARIANT* copy) override {
        return Forward<EchoVariantCall>(value, copy);
    }
    // Both parameters are InOut: the current values go to the server and the changed ones come
    // back through the same pointers.
    HRESULT STDMETHODCALLTYPE Change(LONGLONG* number, BSTR* text) override {
        return Forward<ChangeCall>(number, text);
    }
    HRESULT STDMETHODCALLTYPE Answer(LONG result) override { return Forward<AnswerCall>(result); }
    HRESULT STDMETHODCALLTYPE WaitForSignal(DWORD timeoutMs, DWORD* waitResult) override {
        return Forward<WaitForSignalCall>(timeoutMs, waitResult);
    }
    HRESULT STDMETHODCALLTYPE Signal() override { return Forward<SignalCall>(); }
    HRESULT STDMETHODCALLTYPE Stats(LONG* live, LONG* destroyedOffMainThread) override {
        return Forward<StatsCall>(live, destroyedOffMainThread);
    }
    HRESULT STDMETHODCALLTYPE Reverse(SAFEARRAY* bytes, SAFEARRAY** reversed) override {
        return Forward<ReverseCall>(bytes, reversed);
    }
    HRESULT STDMETHODCALLTYPE Wide(ULONGLONG value, ULONG small, ULONGLONG* sum) override {
        return Forward<WideCall>(value, small, sum);
    }
};

// The initializer is there for its side effect, the registration during static initialization.
// Being inline, the variable is one for the whole program, however many source files include the
// header. A new method needs its alias in this list too.
inline const bool g_testLocalRegistered =
    platform::RegisterRemoteInterface<TestLocalProxy, AddCall, WhereAmICall, EchoTextCall, EchoVariantCall,
                                      ChangeCall, AnswerCall, WaitForSignalCall, SignalCall, StatsCall,
                                      ReverseCall, WideCall>();

// The file in the prefix where every test server started notes its process id.
inline constexpr char kStartsFile[] = "comlocal-starts.txt";

} // namespace local_tests
