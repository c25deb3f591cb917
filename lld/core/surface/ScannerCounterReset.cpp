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
    CTracedCall trace(*this, u"ResetScannerCounter", TraceDetail::WithData, ReturnsInt(&lResult),
                      u"pIn = 0x%X, stSizeIn = 0x%X, strCounter = %s", PointerBits(pIn),
                      static_cast<unsigned>(stSizeIn), strIn);
    lResult = RequireLocked(*this, u"ResetScannerCounter");
    if (lResult != LLD_SUCCESS) {
        return lResult;
    }
    if (pIn == nullptr || stSizeIn < sizeof(DWORD)) {
        KRN_LOG_ERROR(*this, u"ResetScannerCounter failed because stSizeIn = %d", static_cast<int>(stSizeIn));
        lResult = LLD_INVALID_PARAMETER;
        return lResult;
    }
    CComBSTR bstrInfo;
    lResult = GetScannerInfoString(&bstrInfo);
    if (lResult != LLD_SUCCESS) {
        LogError(u"ResetScannerCounter failed because GetScannerInfoString failed");
        return lResult;
    }
    MSXML6StoreSTL store;
    if (!store.LoadXML(bstrInfo)) {
        LogError(u"ResetScannerCounter failed because ParseXML failed");
        lResult = LLD_DRIVER_FAILURE;
        return lResult;
    }
    const WCHAR* pszXPath = strIn != nullptr ? strIn : u"";
    if (!store.SelectNode(pszXPath)) {
        KRN_LOG_ERROR(*this, u"ResetScannerCounter failed because SetContext failed - %s", pszXPath);
        lResult = LLD_INVALID_XML_VALUE;
        return lResult;
    }
    std::u16string strName;
    if (!store.GetContextName(strName)) {
        KRN_LOG_ERROR(*this, u"ResetScannerCounter failed because GetCurrentNodeName failed - %s", pszXPath);
        lResult = LLD_INVALID_XML_VALUE;
        return lResult;
    }
    DWORD dwValue = 0;
    std::memcpy(&dwValue, pIn, sizeof(dwValue));
    SetDeviceTimeout(m_dwDeviceTimeout);

    auto rejectValue = [&]() {
        KRN_LOG_ERROR(*this, u"ResetScannerCounter failed because *pIn = %d", static_cast<int>(dwValue));
        return LLD_INVALID_XML_VALUE;
    };
    bool bSent = false;
    if (strName == info::kRollerScanCount || strName == info::kClearRollerScanCount) {
        if (dwValue != 0) {
            lResult = rejectValue();
            return lResult;
        }
        CounterReset reset{};
        reset.byCleanRoller = strName == info::kRollerScanCount ? COUNTER_RESET_ROLLER_SCAN_COUNT
                                                                : COUNTER_RESET_CLEAR_ROLLER_SCAN_COUNT;
        bSent = m_EngineScanner.ClearWarning(&reset);
    } else if (strName == info::kRollerScanWarning || strName == info::kClearRollerScanWarning) {
        AllCounters counters{};
        if (!m_EngineScanner.GetAllCounters(&counters)) {
            LogError(u"GetScannerCfg failed because GetAllCounters() failed");
            lResult = LLD_DRIVER_FAILURE;
            return lResult;
        }
        // One threshold changes; the other goes back as the device holds it.
        bSent = strName == info::kRollerScanWarning
                    ? m_EngineScanner.ClearWarning(counters.dwClearRollerScanWarning, dwValue)
                    : m_EngineScanner.ClearWarning(dwValue, counters.dwRollerScanWarning);
    } else {
        KRN_LOG_ERROR(*this, u"ResetScannerCounter failed because of unsupported counter - %s",
                      strName.c_str());
        lResult = LLD_INVALID_XML_VALUE;
        return lResult;
    }
    if (!bSent) {
        LogError(u"ResetScannerCounter failed because SendNVRAM failed");
        lResult = m_EngineScanner.InterpretSenseData(m_EngineScanner.GetLastSense());
    }
    return lResult;
}
