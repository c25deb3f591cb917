// GetScannerInfoString: the KRNScanner text, with the timers, counters and capabilities read from
// the device when the object holds it, else from the process-wide copies.
#include "interfaces/ScanLLDResults.h"
#include "lld/core/scanner/EngineLLD.h"
#include "lld/core/scanner/ScannerInfoText.h"
#include "lld/settings/nvdata/DeviceValues.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"

namespace {

// Builds the scanner's information text from shared values, refreshed from the device where
// possible. GetScannerInfoString takes a temporary lock if the scanner is merely open, has
// RefreshDeviceValues read timers, counters and capabilities, and releases only a lock it took
// itself. The text is then composed from a snapshot of the shared values plus the object's and
// settings' own strings, so fresh and older values take the same path.
constexpr DWORD kInfoTimeout = 30000;

} // namespace

bool CKRNEngineLLD::RefreshDeviceValues() {
    SetDeviceTimeout(kInfoTimeout);
    WORD wSleepTime = 0;
    WORD wOffTime = 0;
    if (!m_EngineScanner.GetSleepTime(&wSleepTime, &wOffTime)) {
        LogError(u"GetScannerCfg failed because GetSleepTime() failed");
        return false;
    }
    SetDeviceTimeout(m_dwShortTimeout);
    AllCounters counters{};
    if (!m_EngineScanner.GetAllCounters(&counters)) {
        LogError(u"GetScannerCfg failed because GetAllCounters() failed");
        return false;
    }
    CounterData counter{};
    if (!m_EngineScanner.GetCounter(&counter)) {
        LogError(u"GetScannerCfg failed because GetCounter() failed");
        return false;
    }
    SetDeviceTimeout(kInfoTimeout);
    SupportInfo support{};
    if (!m_EngineScanner.ReadSupportInfo(&support)) {
        LogError(u"GetScannerCfg failed because ReadSupportInfo() failed");
        return false;
    }
    // Reached only after all four reads succeeded; a failure earlier leaves the previous timers,
    // counters and capabilities in place.
    m_Settings.SetPowerSavingTime(wSleepTime);
    m_Settings.SetPowerOffTime(wOffTime);
    KeepDeviceRecords(counters, counter, support);
    m_Settings.ApplyNvData();
    return true;
}

void CKRNEngineLLD::KeepDeviceRecords(const AllCounters& counters, const CounterData& counter,
                                      const SupportInfo& support) {
    // One change covers all the fields, keeping the counters and their warnings together. The
    // total comes from the separate counter record, and the "ClearRoller" fields become the
    // cleaning values, a mapping GetScannerInfoString reverses.
    ChangeDeviceValues([&](EngineDeviceValues& values) {
        values.dwTotalCount = counter.dwTotalCounter;
        values.dwRollerCleaningCount = counters.dwClearRollerScanCount;
        values.dwRollerReplacementCount = counters.dwRollerScanCount;
        values.dwRollerCleaningWarning = counters.dwClearRollerScanWarning;
        values.dwRollerReplacementWarning = counters.dwRollerScanWarning;
        values.supportInfo = support;
    });
}

LLDError CKRNEngineLLD::GetScannerInfoString(BSTR* pstrOut) {
    LLDError lResult = LLD_SUCCESS;
    CTracedCall trace(*this, u"GetScannerInfoString", TraceDetail::WithData, ReturnsInt(&lResult));
    *pstrOut = nullptr;
    if (m_ulStatus == ScannerState::Closed) {
        KRN_LOG_ERROR(*this, u"GetScannerInfoString failed because m_ulStatus is %d",
                      static_cast<int>(m_ulStatus));
        lResult = LLD_WRONG_SEQUENCE;
        return lResult;
    }
    bool bOwnLock = false;
    if (m_ulStatus == ScannerState::Open) {
        // A failed lock is not an error: the state is then not Locked, the refresh is skipped, and
        // the text uses the values already kept.
        DWORD dwNoWait = 0;
        bOwnLock = LockScanner(&dwNoWait, sizeof(dwNoWait)) == LLD_SUCCESS;
    }
    // Tests the state rather than bOwnLock, so a lock the caller already held also brings fresh
    // values. Once locked, a failed refresh fails the call instead of falling back to older
    // values, but a lock taken here is released first.
    if (m_ulStatus == ScannerState::Locked && !RefreshDeviceValues()) {
        if (bOwnLock) {
            UnlockScanner();
        }
        lResult = LLD_DRIVER_FAILURE;
        return lResult;
    }
    if (bOwnLock) {
        UnlockScanner();
    }

    const EngineDeviceValues values = GetDeviceValues();
    ScannerInfoFacts facts;
    facts.strProductName = m_Settings.m_strProductName;
    facts.strVendorName = m_Settings.m_strVendorName;
    facts.dwProductId = m_Settings.m_dwUsbProductId;
    facts.dwVendorId = m_Settings.m_dwUsbVendorId;
    facts.strModel = m_Settings.m_strModel;
    facts.strSerialNumber = m_strSerialNumber;
    facts.strFirmwareVersion = m_strFirmwareVersion;
    facts.strDriverVersion = m_strDriverVersion;
    facts.strDataSourceVersion = m_strDataSourceVersion;
    facts.wPowerSaveTimeout = static_cast<WORD>(values.iPowerSavingTime);
    // Without power-off support the field keeps its initial value, even if a time is stored.
    if (m_EngineScanner.GetPowerOffSupport()) {
        facts.wPowerOffTimeout = static_cast<WORD>(values.iPowerOffTime);
    }
    facts.dwClearRollerScanCount = values.dwRollerCleaningCount;
    facts.dwRollerScanCount = values.dwRollerReplacementCount;
    facts.dwRollerScanWarning = values.dwRollerReplacementWarning;
    facts.dwClearRollerScanWarning = values.dwRollerCleaningWarning;
    facts.dwADFCount = values.dwTotalCount;
    facts.supportInfo = values.supportInfo;
    facts.bCanUpdateFirmware = m_Settings.m_byCanUpdateFirmware != 0;
    facts.strDefaultFirmwareVersion = m_Settings.m_strDefaultFirmwareVersion;
    const std::u16string strInfo = ComposeScannerInfo(facts);
    *pstrOut = SysAllocStringLen(strInfo.data(), static_cast<UINT>(strInfo.size()));
    // An empty text would still give a non-null string, so null here means that the allocation
    // failed.
    if (*pstrOut == nullptr) {
        lResult = LLD_OUT_OF_MEMORY;
    }
    return lResult;
}
