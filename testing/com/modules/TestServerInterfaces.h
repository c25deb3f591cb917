// What the test server module and the tests share: its classes, its interface and its event
// interface.
#pragma once

#include "platform/ole32/unknown.h"
#include "platform/oleaut32/dispatch.h"

inline constexpr CLSID CLSID_TestCounter = {
    0x5A1E0C01, 0x7D3B, 0x4C2A, {0x9E, 0x11, 0x3F, 0x60, 0x2B, 0x8D, 0x41, 0x01}};
// Registered to the module, which does not serve it.
inline constexpr CLSID CLSID_TestUnserved = {
    0x5A1E0C02, 0x7D3B, 0x4C2A, {0x9E, 0x11, 0x3F, 0x60, 0x2B, 0x8D, 0x41, 0x02}};
inline constexpr IID IID_ITestCounter = {
    0x5A1E0C10, 0x7D3B, 0x4C2A, {0x9E, 0x11, 0x3F, 0x60, 0x2B, 0x8D, 0x41, 0x10}};
inline constexpr IID DIID__ITestCounterEvents = {
    0x5A1E0C11, 0x7D3B, 0x4C2A, {0x9E, 0x11, 0x3F, 0x60, 0x2B, 0x8D, 0x41, 0x11}};

// Dispatch identifier of the one event: the count changed.
constexpr DISPID DISPID_TestCounterChanged = 1;

struct ITestCounter : public IUnknown {
    // Adds one, answers the new count and fires the event to every advised sink.
    virtual HRESULT STDMETHODCALLTYPE Increment(LONG* plValue) = 0;
};

template <> struct platform::InterfaceTraits<ITestCounter> {
    static constexpr const IID& Id() { return IID_ITestCounter; }
};
