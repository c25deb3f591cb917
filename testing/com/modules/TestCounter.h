// The test server's one class: a counter that fires an event on every change.
#pragma once

#include "platform/atl/connection_point.h"
#include "platform/ole32/com_object.h"
#include "testing/com/modules/TestServerInterfaces.h"

class CTestCounter : public ITestCounter, public IConnectionPointContainer, public platform::ComObjectRoot {
public:
    HRESULT STDMETHODCALLTYPE Increment(LONG* plValue) override;
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

protected:
    void* FindInterface(REFIID riid) override;

private:
    LONG m_value = 0;
    platform::ConnectionPoint m_events{*this, DIID__ITestCounterEvents};
};
