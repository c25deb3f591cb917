// Small objects of the tests' own, made with the runtime's object helpers: a counter whose
// destruction the test can see.
#pragma once

#include "platform/ole32/com_object.h"
#include "testing/com/modules/TestServerInterfaces.h"

namespace com_tests {

class LocalCounter : public ITestCounter, public platform::ComObjectRoot {
public:
    explicit LocalCounter(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~LocalCounter() override {
        if (m_destroyed != nullptr) {
            *m_destroyed = true;
        }
    }

    HRESULT STDMETHODCALLTYPE Increment(LONG* plValue) override {
        if (plValue == nullptr) {
            return E_POINTER;
        }
        *plValue = ++m_value;
        return S_OK;
    }

protected:
    void* FindInterface(REFIID riid) override {
        return IsEqualIID(riid, IID_ITestCounter) ? static_cast<ITestCounter*>(this) : nullptr;
    }

private:
    bool* m_destroyed;
    LONG m_value = 0;
};

// A new counter with one reference for the caller.
inline ITestCounter* NewLocalCounter(bool* destroyed = nullptr) {
    ITestCounter* counter = nullptr;
    platform::ComObject<LocalCounter>::CreateInstance(nullptr, nullptr, IID_ITestCounter,
                                                      reinterpret_cast<void**>(&counter), destroyed);
    return counter;
}

} // namespace com_tests
