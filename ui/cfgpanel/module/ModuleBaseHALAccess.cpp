// The one path from the panel to the scanner: SendHALControl, and the lock bracket around the
// operations that change the device's state.
#include <QMessageBox>

#include <cstdint>

#include "platform/comsupp/bstr_t.h"
#include "platform/comsupp/com_error.h"
#include "platform/kernel32/process/threads.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"
#include "ui/cfgpanel/module/NHScannerQTModuleBase.h"

namespace {

// A pointer printed in a 32-bit field of the trace lines.
DWORD TracedPointer(const void* p) {
    // Going through uintptr_t lets the cast drop the upper half of a 64-bit pointer:
    // 0x0000000123456789 is traced as 0x23456789.
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(p));
}

// IKRNHAL Control as the compiler's COM wrapper calls it: a failure comes as a raised error.
HRESULT RaisingControl(IKRNHAL* pHAL, LONG lControlCode, BSTR strXMLIn, BSTR* pstrXMLOut, VARIANT* pvBufIn,
                       VARIANT* pvBufOut) {
    const HRESULT hr = pHAL->Control(lControlCode, strXMLIn, pstrXMLOut, pvBufIn, pvBufOut);
    // FAILED tests only for error codes, so a success code other than S_OK, such as S_FALSE, goes
    // back to the caller as a normal result.
    if (FAILED(hr)) {
        _com_issue_error(hr);
    }
    return hr;
}

} // namespace

// Errors raised by the HAL come back as the returned HRESULT, so callers need no try block. Text
// delivered through pstrXMLOut belongs to the caller, who frees it with SysFreeString.
HRESULT CNHScannerQTModuleBase::SendHALControl(LONG lControlCode, BSTR strXMLIn, BSTR* pstrXMLOut,
                                               VARIANT* pvBufIn, VARIANT* pvBufOut) {
    // Declared ahead of the trace, which is given its address: locals die in reverse order, so hr
    // outlives the trace. The early exit sets hr too, so that the trace can see the code.
    HRESULT hr = S_OK;
    CTracedCall trace(*this, u"SendHALControl");
    if (trace) {
        trace->SetReturnHResult(
            &hr,
            u"lControlCode = [0x%08X], strXMLIn=%s, pstrXMLOut=[0x%08X], pvBufIn=[0x%08X], "
            u"pvBufOut=[0x%08X]",
            static_cast<DWORD>(lControlCode), strXMLIn != nullptr ? strXMLIn : u"NULL",
            TracedPointer(pstrXMLOut), TracedPointer(pvBufIn), TracedPointer(pvBufOut));
        trace->AddOutParams(u"*pstrXMLOut=[0x%08X]", pstrXMLOut, TraceParamDword, nullptr);
    }
    if (!m_pHAL) {
        hr = E_NOINTERFACE;
        return hr;
    }
    BSTR strLocalOut = nullptr;
    VARIANT vLocalIn;
    VARIANT vLocalOut;
    VariantInit(&vLocalIn);
    VariantInit(&vLocalOut);
    // Each pointer the caller left null is replaced by a local, so the HAL gets a valid place for
    // every argument except strXMLIn.
    BSTR* pstrOut = pstrXMLOut != nullptr ? pstrXMLOut : &strLocalOut;
    try {
        hr = RaisingControl(m_pHAL, lControlCode, strXMLIn, pstrOut, pvBufIn != nullptr ? pvBufIn : &vLocalIn,
                            pvBufOut != nullptr ? pvBufOut : &vLocalOut);
    } catch (const _com_error& error) {
        hr = error.Error();
        if (LogLevelOn(*this, LogWord::Feature, LogEntryError)) {
            const _bstr_t description = error.Description();
            _LogFmtError(u"SendHALControl Exception caught. Error = 0x%08X, Description: %s",
                         static_cast<DWORD>(hr), static_cast<const WCHAR*>(description));
        }
    }
    // Set only when the caller passed no pstrXMLOut; nobody else owns the text then, so it is
    // logged and freed here.
    if (strLocalOut != nullptr) {
        KRN_LOG_WARN(*this, u"SendHALControl losing orphaned XML output: %s", strLocalOut);
        SysFreeString(strLocalOut);
    }
    // Only the locals are cleared; variants passed in stay the caller's to clear.
    VariantClear(&vLocalIn);
    VariantClear(&vLocalOut);
    return hr;
}

void CNHScannerQTModuleBase::ShowCriticalBox(const QString& strText) {
    QMessageBox::critical(this, tr("Error Occurred"), strText, QMessageBox::Ok);
}

// bLocked tells whether the operation was tried at all. When it is still false the user has
// already seen a message box, whereas a failed control or unlock is reported only through
// hrControl and hrUnlock.
LockedControlResult CNHScannerQTModuleBase::ControlUnderLock(LONG lControlCode,
                                                             const std::u16string& strXMLIn, ULONG ulValue) {
    LockedControlResult result;
    if (!m_pHAL) {
        ShowCriticalBox(tr("No connection with device"));
        return result;
    }
    LONG lStatus = 0;
    const HRESULT hrLock = m_pHAL->LockScanner(static_cast<LONG>(GetCurrentProcessId()), &lStatus, 5000);
    // Tested before the general check, which would otherwise report a busy scanner as a lost
    // connection.
    if (hrLock == KRNHAL_E_BUSY) {
        ShowCriticalBox(tr("The scanner is in use by another application"));
        return result;
    }
    if (hrLock != S_OK) {
        ShowCriticalBox(tr("No connection with device"));
        return result;
    }
    result.bLocked = true;
    _bstr_t bstrXMLIn(strXMLIn.c_str());
    BSTR strXMLOut = nullptr;
    VARIANT vIn;
    VARIANT vOut;
    VariantInit(&vIn);
    VariantInit(&vOut);
    vIn.vt = VT_UI4;
    vIn.ulVal = ulValue;
    // The raised error has to be caught here: if it left the method, UnlockScanner would be
    // skipped and the scanner would stay locked.
    try {
        result.hrControl = RaisingControl(m_pHAL, lControlCode, bstrXMLIn.GetBSTR(), &strXMLOut, &vIn, &vOut);
    } catch (const _com_error& error) {
        result.hrControl = error.Error();
    }
    SysFreeString(strXMLOut);
    // vIn needs no clearing, since a VT_UI4 owns no memory.
    VariantClear(&vOut);
    result.hrUnlock = m_pHAL->UnlockScanner(&lStatus);
    return result;
}
