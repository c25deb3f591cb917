// CTestCounter: Increment firing its event, and its connection points and interfaces.
#include "testing/com/modules/TestCounter.h"

// Counts up and fires the change through m_events, whose sinks clients connect by way of
// FindConnectionPoint; the count is stored and handed back before the sinks run, so it stands even
// if InvokeSinks fails.
HRESULT CTestCounter::Increment(LONG* plValue) {
    if (plValue == nullptr) {
        return E_POINTER;
    }
    *plValue = ++m_value;
    return m_events.InvokeSinks(DISPID_TestCounterChanged, nullptr);
}

// Clears the out pointer so that a caller who ignores the failure finds null.
HRESULT CTestCounter::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    if (ppEnum != nullptr) {
        *ppEnum = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT CTestCounter::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    return platform::FindConnectionPointIn({&m_events}, riid, ppCP);
}

void* CTestCounter::FindInterface(REFIID riid) {
    if (IsEqualIID(riid, IID_ITestCounter)) {
        return static_cast<ITestCounter*>(this);
    }
    if (IsEqualIID(riid, IID_IConnectionPointContainer)) {
        return static_cast<IConnectionPointContainer*>(this);
    }
    return nullptr;
}
