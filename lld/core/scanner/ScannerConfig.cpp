// GetScannerCfg: what the scanner says about itself when it is opened, kept in the process-wide
// copies and handed to the settings object, with the engine class's choice of the supported
// settings document; and the draining of its panel key events.
#include <cstring>

#include "interfaces/ScanLLDResults.h"
#include "lld/core/process/ModuleResources.h"
#include "lld/core/scanner/EngineLLD.h"
#include "lld/device/commands/EngineCommandCodes.h"
#include "lld/device/records/CommandRecords.h"
#include "lld/device/records/PanelRecords.h"
#include "lld/settings/nvdata/DeviceValues.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"

namespace {

// Brings the settings object up to date when a scanner is opened. With the semaphore held,
// GetScannerCfg has ReadDeviceConfig wake and identify the device, apply the power-off rules, read
// counters and capabilities, and publish the results to the settings object and the process-wide
// values. Without it, the serial number and firmware version come from those shared values and the
// device is not queried for them. Both paths then fill in the version and resource fields, which
// must be set before the settings object's Init.
constexpr DWORD kWakeTimeout = 30000;
constexpr DWORD kInquiryTimeout = 2000;
constexpr DWORD kSleepTimeTimeout = 2000;
constexpr BYTE kDeviceTypeScanner = 6;
constexpr DWORD kMaxLengthRecord = 4;
// A device that keeps reporting pending key events is not drained for ever.
constexpr int kMaxKeyEventReads = 256;

// Widens each byte to one character for the full length given: padding and zero bytes stay in the
// text, and nothing is decoded.
std::u16string Widen(const BYTE* pbyText, std::size_t length) {
    std::u16string strText;
    for (std::size_t i = 0; i < length; ++i) {
        strText += static_cast<char16_t>(pbyText[i]);
    }
    return strText;
}

} // namespace

// The length travels in a single command byte, so dwLength must not exceed 255, although the
// transport receives the full value.
bool CKRNEngineLLD::VendorRead(BYTE byCode, BYTE* pbyData, DWORD dwLength) {
    const BYTE cdb[10] = {engine_commands::opcode::kVendorRead, 0x00, byCode, 0x00, 0x00, 0x00, 0x00, 0x00,
                          static_cast<BYTE>(dwLength),          0x00};
    return m_EngineScanner.DoSCSICommand(cdb, sizeof(cdb), pbyData, dwLength, SCSI_DIRECTION_READ, true);
}

void CKRNEngineLLD::FlushKeyEvents() {
    CUSBDevice* pDevice = m_EngineScanner.GetDevice();
    if (pDevice == nullptr) {
        return;
    }
    // The device's current limit is saved and put back after the loop, so a caller in the middle
    // of its own timed sequence is not disturbed.
    const DWORD dwTimeout = pDevice->GetTimeout();
    SetDeviceTimeout(m_dwDeviceTimeout);
    KeyEvent event{};
    for (int reads = 0; reads < kMaxKeyEventReads; ++reads) {
        // A failed read ends the draining just as an empty queue does; neither is reported.
        if (!m_EngineScanner.GetKeyEvent(&event) ||
            (event.Header.byRemainAndNumEvents & KEY_EVENTS_REMAIN) == 0) {
            break;
        }
    }
    SetDeviceTimeout(dwTimeout);
}

// The engine class keeps the document the settings object starts with; a model may choose another.
void CKRNEngineLLD::SelectSupportedSettingsResource() {}

LLDError CKRNEngineLLD::ReadDeviceIdentity(InquiryData* pInquiry, BoardVersionRecord* pBoard) {
    SetDeviceTimeout(kWakeTimeout);
    m_EngineScanner.Wakup_Sleep(true);

    SetDeviceTimeout(kInquiryTimeout);
    if (!m_EngineScanner.Inquiry(pInquiry) && pInquiry->byQualifierDevType != kDeviceTypeScanner) {
        KRN_LOG_ERROR(*this, u"GetScannerCfg failed because EngineInq.byQualifierDevType=%d",
                      static_cast<int>(pInquiry->byQualifierDevType));
        return m_EngineScanner.InterpretSenseData(m_EngineScanner.GetLastSense());
    }
    // The inquiry revision is only a first value: GetVersion below replaces it when it succeeds,
    // and its failure is tolerated. A failed serial number or board version read ends the
    // identification instead.
    m_strFirmwareVersion = Widen(pInquiry->byProductRevLvl, sizeof(pInquiry->byProductRevLvl));
    if (!m_EngineScanner.GetSN(&m_strSerialNumber)) {
        return ConfigReadFailed(u"GetScannerCfg failed because GetSN() failed");
    }
    if (!VendorRead(engine_commands::vendor_read::kBoardVersion, pBoard->data(),
                    static_cast<DWORD>(pBoard->size()))) {
        return ConfigReadFailed(u"GetScannerCfg failed because GetBoardsVersion() failed");
    }
    SetDeviceTimeout(m_dwDeviceTimeout);
    VersionData version{};
    if (m_EngineScanner.GetVersion(&version)) {
        m_strFirmwareVersion = Widen(version.byFirmwareVersion, sizeof(version.byFirmwareVersion));
    }
    return LLD_SUCCESS;
}

// Logs the line and gives one general code. The sense data is not interpreted here, unlike after a
// failed inquiry.
LLDError CKRNEngineLLD::ConfigReadFailed(const WCHAR* pszLine) {
    LogError(pszLine);
    return LLD_DRIVER_FAILURE;
}

LLDError CKRNEngineLLD::ReadDeviceConfig() {
    InquiryData inquiry{};
    BoardVersionRecord board{};
    const LLDError lIdentity = ReadDeviceIdentity(&inquiry, &board);
    if (lIdentity != LLD_SUCCESS) {
        return lIdentity;
    }

    SetDeviceTimeout(kSleepTimeTimeout);
    WORD wSleepTime = 0;
    WORD wOffTime = 0;
    if (!m_EngineScanner.GetSleepTime(&wSleepTime, &wOffTime)) {
        return ConfigReadFailed(u"GetScannerCfg failed because GetSleepTime() failed");
    }
    // Must run before the times are stored, since it may change the device and then updates
    // wOffTime to match. For example, a "7725" model at revision "1.05" outside North America has
    // the range 30 to 4320, so a time of 10 becomes the default 240, provided that power-off is
    // not disabled and the device accepts the write.
    ApplyPowerOffRules(inquiry, wSleepTime, &wOffTime);

    AllCounters counters{};
    if (!m_EngineScanner.GetAllCounters(&counters)) {
        return ConfigReadFailed(u"GetScannerCfg failed because GetAllCounters() failed");
    }
    CounterData counter{};
    if (!m_EngineScanner.GetCounter(&counter)) {
        return ConfigReadFailed(u"GetScannerCfg failed because GetCounter() failed");
    }
    SetDeviceTimeout(m_dwDeviceTimeout);
    SupportInfo support{};
    if (!m_EngineScanner.ReadSupportInfo(&support)) {
        return ConfigReadFailed(u"GetScannerCfg failed because ReadSupportInfo() failed");
    }
    // Stays 0 without the sRGB capability bit, and that 0 is still published below, replacing a
    // length left by an earlier scanner.
    WORD wMaxLength = 0;
    if ((support.bysRGB & SUPPORT_SRGB) != 0) {
        BYTE record[kMaxLengthRecord] = {};
        if (!VendorRead(engine_commands::vendor_read::kMaxLength, record, sizeof(record))) {
            return ConfigReadFailed(u"GetScannerCfg failed because ReadSupportInfo() failed");
        }
        // High byte first: 0x01 and 0x2C give 300.
        wMaxLength = static_cast<WORD>((record[0] << 8) | record[1]);
    }

    // Storing waits until the required reads have passed, so a failure above does not leave new
    // timers beside old counters. The power-off limits and this object's own identity strings may
    // already have changed by then.
    m_Settings.SetPowerSavingTime(wSleepTime);
    m_Settings.SetPowerOffTime(wOffTime);
    const std::u16string strSerialNumber = m_strSerialNumber;
    const std::u16string strFirmwareVersion = m_strFirmwareVersion;
    ChangeDeviceValues([&](EngineDeviceValues& values) { values.strSerialNumber = strSerialNumber; });
    module_resources::SetBoardVersion(board);
    ChangeDeviceValues([&](EngineDeviceValues& values) { values.strFirmwareRevision = strFirmwareVersion; });
    KeepDeviceRecords(counters, counter, support);
    m_Settings.ApplyNvData();
    ChangeDeviceValues([&](EngineDeviceValues& values) { values.wMaxLength = wMaxLength; });
    return LLD_SUCCESS;
}

LLDError CKRNEngineLLD::GetScannerCfg(bool bSemaphoreAcquired) {
    // Declared before the trace, which holds its address, so it outlives the trace. Set it before
    // returning, or the trace sees a stale result.
    LLDError lResult = LLD_SUCCESS;
    CTracedCall trace(*this, u"GetScannerCfg", TraceDetail::WithData, ReturnsInt(&lResult),
                      u"bSemaphoreAcquired = %d", static_cast<int>(bSemaphoreAcquired));
    if (bSemaphoreAcquired) {
        lResult = ReadDeviceConfig();
        if (lResult != LLD_SUCCESS) {
            return lResult;
        }
    } else {
        const EngineDeviceValues values = GetDeviceValues();
        m_strSerialNumber = values.strSerialNumber;
        m_strFirmwareVersion = values.strFirmwareRevision;
    }

    m_Settings.m_strDataSourceVersion = m_strDataSourceVersion;
    m_Settings.m_strDriverVersion = m_strDriverVersion;
    m_Settings.m_byCanUpdateFirmware = CanUpdateFirmware() ? 1 : 0;
    m_Settings.m_strDefaultFirmwareVersion = GetDefaultFirmwareVersion();
    module_resources::SetFirmwareId(GetFirmwareResourceID());
    // The model's choice comes first because the next line reads the resulting id, and Init
    // follows with that document selected.
    SelectSupportedSettingsResource();
    m_Settings.SetSupportedSettingsResource(module_resources::GetSupportedSettingsId());

    if (!m_Settings.Init()) {
        LogError(u"GetScannerCfg failed because Init() failed");
        lResult = LLD_DRIVER_FAILURE;
    }
    return lResult;
}
