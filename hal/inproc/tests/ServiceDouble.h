// A stand-in for the HAL service's scanner object, made by a local-server activator installed for
// the test: it records what reaches it, answers as told, and on Read writes a scripted metadata
// header into the buffer the client names, as the service does.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "interfaces/KRNHAL.h"
#include "platform/ole32/com_object.h"

namespace halinproc_tests {

struct ServiceCall {
    enum Kind { Lock, Unlock, Control, Read } kind = Control;
    LONG lCode = 0;          // Control's code, LockScanner's process identifier, Read's level
    std::u16string strText;  // Control's input text ("(null)" for none), Read's two names
    VARTYPE vtIn = VT_EMPTY; // Control's input VARIANT
    ULONG ulIn = 0;
};

// The metadata the next Read writes.
struct ScriptedMetaData {
    std::u16string text;
    std::vector<std::uint8_t> extra;
    std::uint64_t sideCode = 2;
};

class ServiceDouble : public platform::DispatchWithoutTypeInfo<IKRNHAL>, public platform::ComObjectRoot {
public:
    HRESULT STDMETHODCALLTYPE LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) override;
    HRESULT STDMETHODCALLTYPE UnlockScanner(LONG* lpStatus) override;
    HRESULT STDMETHODCALLTYPE Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                                      VARIANT* pvBufOut) override;
    HRESULT STDMETHODCALLTYPE Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) override;

    std::vector<ServiceCall> calls;
    // Answers by Control code; the kinds' own answers.
    std::map<LONG, HRESULT> controlAnswers;
    HRESULT lockAnswer = S_OK;
    HRESULT readAnswer = S_OK;
    ScriptedMetaData meta;
    // Control with this code hands out a text.
    std::map<LONG, std::u16string> outputs;

protected:
    void* FindInterface(REFIID riid) override;
};

// Installs the activator for the life of the object: every local-server request makes (once) and
// hands out the one double, or fails with the answer given.
class ServiceActivation {
public:
    ServiceActivation();
    ~ServiceActivation();
    ServiceActivation(const ServiceActivation&) = delete;
    ServiceActivation& operator=(const ServiceActivation&) = delete;

    // Null until a request made it.
    ServiceDouble* Service() const;
    // The classes asked for, in order.
    const std::vector<CLSID>& Requests() const;
    void FailWith(HRESULT hr);
};

} // namespace halinproc_tests
