// The settings documents of the scanner object, and the power timers written through when a
// client's settings change them.
#include "interfaces/ScanLLDResults.h"
#include "lld/core/scanner/EngineLLD.h"
#include "lld/settings/nvdata/DeviceValues.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"

// Passes the settings documents between callers and m_Settings; a null string from there becomes
// LLD_DRIVER_FAILURE. SetScannerCurrentString does the most: it compares the device values before
// and after the new settings are taken, and a changed power timer leads to a device command, with
// a rollback if that fails. It and ResetCurrentSettings need the Open or Locked state, while the
// two getters check none.
LLDError CKRNEngineLLD::GetScannerSupportedString(BSTR* pstrOut) {
    *pstrOut = m_Settings.GetSupported();
    if (*pstrOut == nullptr) {
        LogError(u"GetScannerSupportedString failed because m_Settings.GetSupported failed");
        return LLD_DRIVER_FAILURE;
    }
    return LLD_SUCCESS;
}

LLDError CKRNEngineLLD::GetScannerCurrentString(BSTR* pstrOut) {
    *pstrOut = m_Settings.GetCurrent();
    if (*pstrOut == nullptr) {
        LogError(u"GetScannerCurrentString failed because m_Settings.GetCurrent failed");
        return LLD_DRIVER_FAILURE;
    }
    return LLD_SUCCESS;
}

LLDError CKRNEngineLLD::SetScannerCurrentString(BSTR strIn) {
    LLDError lResult = LLD_SUCCESS;
    // The trace is given the address of lResult, so each exit stores its code there before
    // returning.
    CTracedCall trace(*this, u"SetScannerCurrentString", TraceDetail::WithData, ReturnsInt(&lResult));
    if (m_ulStatus != ScannerState::Open && m_ulStatus != ScannerState::Locked) {
        KRN_LOG_ERROR(*this, u"SetScannerCurrentString failed because m_ulStatus is %d",
                      static_cast<int>(m_ulStatus));
        lResult = LLD_WRONG_SEQUENCE;
        return lResult;
    }
    // This snapshot and the copy of the current document must be taken before SetCurrent: they are
    // what the comparison and the rollback rely on.
    const EngineDeviceValues before = GetDeviceValues();
    const CComBSTR bstrPrevious(m_Settings.m_bstrCurrent);

    const LLDError lSettings = m_Settings.SetCurrent(strIn);
    // Adjusted values are still taken: the timers they name go to the device like any others.
    if (lSettings != LLD_SUCCESS && lSettings != LLD_VALUE_ADJUSTED) {
        KRN_LOG_ERROR(*this, u"SetScannerCurrentString failed because m_Settings.SetCurrent failed with %d",
                      lSettings);
        lResult = lSettings;
        return lResult;
    }
    const EngineDeviceValues after = GetDeviceValues();
    // With both timers unchanged the device is left alone. lSettings is returned, so that
    // LLD_VALUE_ADJUSTED still reaches the caller.
    if (after.iPowerSavingTime == before.iPowerSavingTime && after.iPowerOffTime == before.iPowerOffTime) {
        lResult = lSettings;
        return lResult;
    }

    bool bOwnLock = false;
    LLDError lError = LLD_SUCCESS;
    // An open scanner is locked just for the timer command. bOwnLock records that, so the end
    // releases only a lock taken here and a caller's own lock stays.
    if (m_ulStatus == ScannerState::Open) {
        DWORD dwNoWait = 0;
        lError = LockScanner(&dwNoWait, sizeof(dwNoWait));
        bOwnLock = lError == LLD_SUCCESS;
    }
    const WORD wSleepTime = static_cast<WORD>(after.iPowerSavingTime);
    WORD wOffTime = static_cast<WORD>(after.iPowerOffTime);
    // A power-off time other than 0 is raised to the sleep time when shorter: sleep 15 and off 10
    // are sent as 15 and 15. An off time of 0 is sent as 0.
    if (wOffTime != 0 && wOffTime < wSleepTime) {
        wOffTime = wSleepTime;
    }
    SetDeviceTimeout(m_dwDeviceTimeout);
    // After a failed lock the command is skipped, and the lock's error goes on to the rollback
    // below.
    if (lError == LLD_SUCCESS && !m_EngineScanner.SetSleepTime(wSleepTime, wOffTime)) {
        lError = m_EngineScanner.InterpretSenseData(m_EngineScanner.GetLastSense());
    }
    if (lError != LLD_SUCCESS) {
        // The device keeps its timers: the settings go back to what it holds.
        m_Settings.SetCurrent(bstrPrevious.m_str);
        // The timers are also put back one by one, from the values read before the change.
        m_Settings.SetPowerSavingTime(before.iPowerSavingTime);
        m_Settings.SetPowerOffTime(before.iPowerOffTime);
        KRN_LOG_ERROR(
            *this,
            u"SetScannerCurrentString failed because m_EngineScanner.SendPowerSavingTime failed with %d",
            lError);
        lResult = lError;
    } else {
        lResult = lSettings;
    }
    if (bOwnLock) {
        UnlockScanner();
    }
    return lResult;
}

LLDError CKRNEngineLLD::ResetCurrentSettings(BSTR* pstrOut) {
    *pstrOut = nullptr;
    // The caller's string is already null here, so a refusal for the wrong state leaves no stale
    // pointer behind.
    if (m_ulStatus != ScannerState::Open && m_ulStatus != ScannerState::Locked) {
        KRN_LOG_ERROR(*this, u"ResetCurrentSettings failed because m_ulStatus is %d",
                      static_cast<int>(m_ulStatus));
        return LLD_WRONG_SEQUENCE;
    }
    if (!m_Settings.Reset()) {
        LogError(u"ResetCurrentSettings failed m_Settings.Reset() failed");
        return LLD_DRIVER_FAILURE;
    }
    *pstrOut = m_Settings.GetCurrent();
    if (*pstrOut == nullptr) {
        LogError(u"ResetCurrentSettings failed m_Settings.GetCurrent() failed");
        return LLD_DRIVER_FAILURE;
    }
    return LLD_SUCCESS;
}

LLDError CKRNEngineLLD::ResetHardware() {
    CTracedCall trace(*this, u"ResetHardware");
    return LLD_SUCCESS;
}
