// ResetScannerCounter: a maintenance counter of the scanner information reset, or one of its
// warning thresholds set, by the counter element's name.
#include <cstring>
#include <string>

#include "interfaces/ScanLLDResults.h"
#include "interfaces/ScannerInfoPaths.h"
#include "lld/core/scanner/EngineLLD.h"
#include "lld/core/scanner/OutValue.h"
#include "lld/core/surface/OperationChecks.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

namespace info = scanner_info_paths;

LLDError CKRNEngineLLD::ResetScannerCounter(void* pIn, SIZE_T stSizeIn, BSTR strIn) {
    LLDError lResult = LLD_SUCCESS;
    // The trace keeps the address of lResult, so every exit below stores its code there before
    // returning. A return that bypassed lResult would leave the trace with the wrong code.
    CTracedCall trace(*this, u"ResetScannerCounter", TraceDetail::WithData, ReturnsInt(&lResult),
                      u"pIn = 0x%X, stSizeIn = 0x%X, strCounter = %s", PointerBits(pIn),
                      static_cast<unsigned>(stSizeIn), strIn);
    lResult = RequireLocked(*this, u"ResetScannerCounter");
    if (lResult != LLD_SUCCESS) {
        return lResult;
    }
    // The value is a DWORD, so at least four bytes are needed; extra bytes are ignored.
    if (pIn == nullptr || stSizeIn < sizeof(DWORD)) {
        KRN_LOG_ERROR(*this, u"ResetScannerCounter failed because stSizeIn = %d", static_cast<int>(stSizeIn));
        lResult = LLD_INVALID_PARAMETER;
        return lResult;
    }
    std::u16string strName;
    lResult = CounterNameAt(strIn, &strName);
    if (lResult != LLD_SUCCESS) {
        return lResult;
    }
    DWORD dwValue = 0;
    // Copied bytewise because a void pointer from the caller promises no alignment for a DWORD.
    std::memcpy(&dwValue, pIn, sizeof(dwValue));
    SetDeviceTimeout(m_dwDeviceTimeout);

    lResult = WriteCounter(strName, dwValue);
    return lResult;
}

// Evaluates the caller's XPath against the scanner information document and returns the name of
// the element it lands on. That name, not the path's text, selects the counter:
// /KRNScanner/RollerScanCount gives RollerScanCount. pstrName is meaningful only on LLD_SUCCESS.
LLDError CKRNEngineLLD::CounterNameAt(BSTR strIn, std::u16string* pstrName) {
    CComBSTR bstrInfo;
    const LLDError lInfo = GetScannerInfoString(&bstrInfo);
    if (lInfo != LLD_SUCCESS) {
        LogError(u"ResetScannerCounter failed because GetScannerInfoString failed");
        return lInfo;
    }
    MSXML6StoreSTL store;
    if (!store.LoadXML(bstrInfo)) {
        LogError(u"ResetScannerCounter failed because ParseXML failed");
        return LLD_DRIVER_FAILURE;
    }
    // A null path becomes an empty one, so both the look-up and the log lines below get a real
    // string.
    const WCHAR* pszXPath = strIn != nullptr ? strIn : u"";
    if (!store.SelectNode(pszXPath)) {
        KRN_LOG_ERROR(*this, u"ResetScannerCounter failed because SetContext failed - %s", pszXPath);
        return LLD_INVALID_XML_VALUE;
    }
    if (!store.GetContextName(*pstrName)) {
        KRN_LOG_ERROR(*this, u"ResetScannerCounter failed because GetCurrentNodeName failed - %s", pszXPath);
        return LLD_INVALID_XML_VALUE;
    }
    return LLD_SUCCESS;
}

LLDError CKRNEngineLLD::WriteCounter(const std::u16string& strName, DWORD dwValue) {
    bool bSent = false;
    if (strName == info::kRollerScanCount || strName == info::kClearRollerScanCount) {
        // A count can only be put back to zero. A value such as 5 is refused here, before any
        // command goes to the device.
        if (dwValue != 0) {
            KRN_LOG_ERROR(*this, u"ResetScannerCounter failed because *pIn = %d", static_cast<int>(dwValue));
            return LLD_INVALID_XML_VALUE;
        }
        // The record starts zeroed, so only the chosen reset code is set in it.
        CounterReset reset{};
        reset.byCleanRoller = strName == info::kRollerScanCount ? COUNTER_RESET_ROLLER_SCAN_COUNT
                                                                : COUNTER_RESET_CLEAR_ROLLER_SCAN_COUNT;
        bSent = m_EngineScanner.ClearWarning(&reset);
    } else if (strName == info::kRollerScanWarning || strName == info::kClearRollerScanWarning) {
        // The device takes both thresholds in one command, cleaning first and replacement second,
        // so the current pair is read beforehand. With 20000 and 400000 held, setting
        // RollerScanWarning to 300000 sends 20000 and 300000. Both arguments are DWORDs, so the
        // compiler would not notice them swapped.
        AllCounters counters{};
        if (!m_EngineScanner.GetAllCounters(&counters)) {
            LogError(u"GetScannerCfg failed because GetAllCounters() failed");
            return LLD_DRIVER_FAILURE;
        }
        // One threshold changes; the other goes back as the device holds it.
        bSent = strName == info::kRollerScanWarning
                    ? m_EngineScanner.ClearWarning(counters.dwClearRollerScanWarning, dwValue)
                    : m_EngineScanner.ClearWarning(dwValue, counters.dwRollerScanWarning);
    } else {
        // An element may well exist in the information document and still end here, since only the
        // four names above can be written.
        KRN_LOG_ERROR(*this, u"ResetScannerCounter failed because of unsupported counter - %s",
                      strName.c_str());
        return LLD_INVALID_XML_VALUE;
    }
    if (!bSent) {
        LogError(u"ResetScannerCounter failed because SendNVRAM failed");
        return m_EngineScanner.InterpretSenseData(m_EngineScanner.GetLastSense());
    }
    return LLD_SUCCESS;
}
