// A fake in-process HAL for the panel's tests: IKRNHAL over the real settings engine with the
// built-in documents 110 or 111 (a test program that links it carries them as resources). It
// answers the codes the panel sends as the HAL would, records every call with what it got and
// what it answered, and answers a code with a chosen result on demand (170, 12 or an error).
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/KRNHAL.h"
#include "platform/ole32/com_object.h"

namespace testing_support {

// One call the fake received.
struct FakeHALCall {
    enum Kind { Lock, Unlock, Control } kind = Control;
    LONG lCode = 0;          // the control code (Control only)
    LONG lPID = 0;           // LockScanner's process identifier
    DWORD dwTimeout = 0;     // LockScanner's time-out
    std::u16string strXMLIn; // the input text; empty when null
    VARTYPE vtIn = VT_EMPTY; // the input VARIANT's type
    ULONG ulValueIn = 0;     // and its VT_UI4 value
    HRESULT hrResult = S_OK; // what the fake answered
};

class FakeSettingsEngine;

class FakeKRNHAL : public platform::DispatchWithoutTypeInfo<IKRNHAL>, public platform::ComObjectRoot {
public:
    explicit FakeKRNHAL(UINT uDocument = 110);
    ~FakeKRNHAL() override;

    // A new fake with one reference for the caller.
    static FakeKRNHAL* Create(UINT uDocument = 110);

    HRESULT STDMETHODCALLTYPE LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) override;
    HRESULT STDMETHODCALLTYPE UnlockScanner(LONG* lpStatus) override;
    HRESULT STDMETHODCALLTYPE Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                                      VARIANT* pvBufOut) override;
    HRESULT STDMETHODCALLTYPE Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) override;

    // The next `times` calls of the code (a LockScanner or UnlockScanner with the codes below)
    // answer hr instead of doing their work; times -1 for every later call.
    static constexpr LONG kLockCall = -1000;
    static constexpr LONG kUnlockCall = -1001;
    void AnswerWith(LONG lCode, HRESULT hr, int iTimes = 1);
    // A text that Control hands out for the code as its output, also where the HAL gives none.
    void OutputFor(LONG lCode, const std::u16string& strText);
    // The scanner-information document that KRNHAL_CC_INFO answers.
    void SetInfo(const std::u16string& strInfo) { m_strInfo = strInfo; }

    const std::vector<FakeHALCall>& Calls() const { return m_Calls; }
    std::vector<FakeHALCall> CallsOf(LONG lCode) const;
    void ClearCalls() { m_Calls.clear(); }

    // The engine's documents as they stand.
    std::u16string Supported();
    std::u16string Current();

protected:
    void* FindInterface(REFIID riid) override;

private:
    bool TakeOverride(LONG lCode, HRESULT* phr);
    HRESULT Serve(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut);

    std::unique_ptr<FakeSettingsEngine> m_pEngine;
    std::map<LONG, std::deque<HRESULT>> m_Overrides;
    std::map<LONG, HRESULT> m_StandingOverrides;
    std::map<LONG, std::u16string> m_Outputs;
    std::u16string m_strInfo;
    std::vector<FakeHALCall> m_Calls;
};

} // namespace testing_support
