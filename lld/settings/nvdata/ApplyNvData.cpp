// ApplyNvData: the supported settings made to describe the attached scanner. The device's
// identity, options, counters and power times go under HardwareSettings, where clients read them;
// then what the device or the hardware switches do not allow is taken out. It reads only the
// process-wide device values and this object's members and sends nothing to the device; each of
// them is named in NvDataInputs (NvDataInputs.cpp), which keys the resets served from the cache, and
// what it sets in the object in NvDataOutputs.
#include <string>

#include "interfaces/ScannerInfoPaths.h"
#include "interfaces/SettingsDocumentPaths.h"
#include "lld/settings/model/EngineSettings.h"
#include "lld/settings/model/ScopedStorePosition.h"
#include "lld/settings/nvdata/DeviceValues.h"
#include "lld/settings/nvdata/NvDataPruning.h"
#include "platform/text/format.h"
#include "support/log/FuncTrace.h"
#include "support/xmlstore/MSXML6Root.h"

namespace {

namespace info = scanner_info_paths;

const std::u16string kHardwareSettings = u"//" + std::u16string(settings_paths::kHardwareSettings);
const std::u16string kSleepTimeoutValue = settings_paths::RangeValueOf(settings_paths::kSleepTimeout);
const std::u16string kOffTimeoutValue = settings_paths::RangeValueOf(settings_paths::kOffTimeout);

// The writes under one HardwareSettings element. Each write that fails logs its error line and
// answers false; the caller decides whether that ends ApplyNvData.
class CHardwareSettingsWriter {
public:
    CHardwareSettingsWriter(SettingsStore& store, std::u16string& strError)
        : m_Store(store), m_strError(strError) {}

    bool Int(const WCHAR* pszName, int iValue) {
        if (m_Store.SetIntAt(pszName, iValue)) {
            return true;
        }
        m_strError = platform::FormatWide(u"ApplyNvData failed to set %s = %d", pszName, iValue);
        return false;
    }
    // Counters and identifiers are unsigned 32-bit values: written in full, never as negative numbers.
    bool Unsigned(const WCHAR* pszName, DWORD dwValue) {
        const std::u16string strValue = platform::FormatWide(u"%u", dwValue);
        if (m_Store.SetTextAt(pszName, strValue.c_str())) {
            return true;
        }
        m_strError = platform::FormatWide(u"ApplyNvData failed to set %s = %s", pszName, strValue.c_str());
        return false;
    }
    bool Text(const WCHAR* pszName, const std::u16string& strValue) {
        if (m_Store.SetTextAt(pszName, strValue.c_str())) {
            return true;
        }
        m_strError = platform::FormatWide(u"ApplyNvData failed to set %s = %s", pszName, strValue.c_str());
        return false;
    }

private:
    SettingsStore& m_Store;
    std::u16string& m_strError;
};

int Bit(BYTE byValue, BYTE byMask) {
    return (byValue & byMask) != 0 ? 1 : 0;
}

// The device-data steps under the HardwareSettings element the store is on. False when a write
// that must succeed failed, with its error line in strError; a failed power-off time write only
// fills strOffTimeError.
bool WriteDeviceData(CScannerSettings_Eng& engine, SettingsStore& store, const EngineDeviceValues& values,
                     std::u16string& strError, std::u16string& strOffTimeError) {
    CHardwareSettingsWriter write(store, strError);
    const SupportInfo& info = values.supportInfo;
    const BYTE byFeatures = info.bySupportedFeatures;

    const bool bWritten = write.Int(info::kFrontBackground, Bit(byFeatures, SUPPORT_FRONT_BACKGROUND)) &&
                          write.Int(info::kBackBackground, Bit(byFeatures, SUPPORT_BACK_BACKGROUND)) &&
                          write.Int(info::kFrontPreImprinter, Bit(byFeatures, SUPPORT_FRONT_PRE_IMPRINTER)) &&
                          write.Int(info::kBackPostImprinter, Bit(byFeatures, SUPPORT_BACK_POST_IMPRINTER)) &&
                          write.Int(info::kScannerMemory, info.wTotalMemorySize) &&
                          write.Int(kSleepTimeoutValue.c_str(), values.iPowerSavingTime);
    if (!bWritten) {
        return false;
    }

    if (!store.SetIntAt(kOffTimeoutValue.c_str(), values.iPowerOffTime)) {
        strOffTimeError =
            platform::FormatWide(u"ApplyNvData failed to set PowerOffTime = %d", values.iPowerOffTime);
    }
    {
        CScopedStorePosition hardwareSettings(store);
        if (store.SelectNode(kOffTimeoutValue.c_str())) {
            store.SetAttributeInt(settings_paths::kMinimumAttribute, values.wPowerOffMinimum);
            store.SetAttributeInt(settings_paths::kMaximumAttribute, values.wPowerOffMaximum);
            store.SetAttributeInt(settings_paths::kDefaultAttribute, values.wPowerOffDefault);
        }
    }

    const bool bIdentityWritten =
        write.Unsigned(info::kRollerScanCount, values.dwRollerReplacementCount) &&
        write.Unsigned(info::kClearRollerScanCount, values.dwRollerCleaningCount) &&
        write.Unsigned(info::kAdfCount, values.dwTotalCount) &&
        write.Unsigned(info::kRollerScanWarning, values.dwRollerReplacementWarning) &&
        write.Unsigned(info::kClearRollerScanWarning, values.dwRollerCleaningWarning) &&
        write.Text(info::kProductName, engine.m_strProductName) &&
        write.Text(info::kVendorName, engine.m_strVendorName) &&
        write.Unsigned(info::kModelId, engine.m_dwUsbProductId) &&
        write.Unsigned(info::kVendorId, engine.m_dwUsbVendorId) &&
        write.Text(info::kScannerModel, engine.m_strModel) &&
        write.Text(info::kSerialNumber, values.strSerialNumber) &&
        write.Text(info::kFirmwareVersion, values.strFirmwareRevision) &&
        write.Text(info::kDriverVersion, engine.m_strDriverVersion) &&
        write.Text(info::kDataSourceVersion, engine.m_strDataSourceVersion);
    if (!bIdentityWritten) {
        return false;
    }

    // The firmware built into the driver names its version; without one the document's is taken.
    if (!engine.m_strDefaultFirmwareVersion.empty()) {
        store.SetTextAt(info::kDefaultFirmwareVersion, engine.m_strDefaultFirmwareVersion.c_str());
    } else {
        CComBSTR bstrVersion;
        if (store.GetTextAt(info::kDefaultFirmwareVersion, bstrVersion)) {
            engine.m_strDefaultFirmwareVersion = BstrView(bstrVersion);
        }
    }
    store.SetIntAt(info::kCanUpdateFirmware, engine.m_byCanUpdateFirmware != 0 ? 1 : 0);
    return true;
}

} // namespace

bool CScannerSettings_Eng::ApplyNvData() {
    bool bResult = false;
    CTracedCall trace(*this, u"ApplyNvData", TraceDetail::WithData, ReturnsBool(&bResult));

    const EngineDeviceValues values = GetDeviceValues();
    SettingsStore& store = m_Store;

    store.GoRoot();
    if (store.SelectNode(kHardwareSettings.c_str())) {
        do {
            CScopedStorePosition hardwareSettings(store);
            std::u16string strError;
            std::u16string strOffTimeError;
            const bool bWritten = WriteDeviceData(*this, store, values, strError, strOffTimeError);
            if (!strOffTimeError.empty()) {
                LogError(u"%s", strOffTimeError.c_str());
            }
            if (!bWritten) {
                LogError(u"%s", strError.c_str());
                return bResult;
            }
        } while (store.GoNextMatch());
    }

    if (!ApplyImprinterRules(store, values.supportInfo)) {
        LogError(u"ApplyNvData failed to set Imprinters");
        return bResult;
    }
    RemoveCounterStartItems(store, values.supportInfo);
    SetBackgroundFills(store, values.supportInfo, m_abyBackgroundFill);
    ApplyMaximumLength(store, values.supportInfo, values.wMaxLength);
    ApplyHardwareSwitches(*this, store, m_abyHWSwitches);

    bResult = true;
    return bResult;
}
