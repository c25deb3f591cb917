// What ApplyNvData (ApplyNvData.cpp) reads and leaves beyond the document, written out for the
// reset cache (ResetCache.h): an input left out here would let a reset be served with a document
// merged from other values, so every read of ApplyNvData and of what it calls is named.
#include <string>

#include "lld/settings/model/EngineSettings.h"
#include "lld/settings/nvdata/DeviceValues.h"

namespace {

// Appends fields so that two different sequences never give the same text: a number as two
// 16-bit units, a text as its length and its units, bytes as their count and one unit each.
class CInputsWriter {
public:
    CInputsWriter& Number(DWORD dwValue) {
        m_strText.push_back(static_cast<char16_t>(dwValue & 0xFFFF));
        m_strText.push_back(static_cast<char16_t>(dwValue >> 16));
        return *this;
    }
    CInputsWriter& Text(const std::u16string& strValue) {
        Number(static_cast<DWORD>(strValue.size()));
        m_strText += strValue;
        return *this;
    }
    CInputsWriter& Bytes(const void* pData, std::size_t cbData) {
        Number(static_cast<DWORD>(cbData));
        const auto* pbyData = static_cast<const BYTE*>(pData);
        for (std::size_t i = 0; i < cbData; ++i) {
            m_strText.push_back(pbyData[i]);
        }
        return *this;
    }
    std::u16string Take() { return std::move(m_strText); }

private:
    std::u16string m_strText;
};

} // namespace

std::optional<std::u16string> CScannerSettings_Eng::NvDataInputs() {
    const EngineDeviceValues values = GetDeviceValues();
    CInputsWriter write;
    // The device values (all but bSettingsInitialised, which ApplyNvData does not read).
    write.Number(static_cast<DWORD>(values.iPowerSavingTime))
        .Number(static_cast<DWORD>(values.iPowerOffTime))
        .Number(values.wPowerOffMinimum)
        .Number(values.wPowerOffMaximum)
        .Number(values.wPowerOffDefault)
        .Text(values.strSerialNumber)
        .Text(values.strFirmwareRevision)
        .Number(values.dwTotalCount)
        .Number(values.dwRollerReplacementCount)
        .Number(values.dwRollerCleaningCount)
        .Number(values.dwRollerReplacementWarning)
        .Number(values.dwRollerCleaningWarning)
        .Bytes(&values.supportInfo, sizeof(values.supportInfo)) // packed: no padding to differ
        .Number(values.wMaxLength);
    // The object's members.
    write.Text(m_strProductName)
        .Text(m_strVendorName)
        .Number(m_dwUsbProductId)
        .Number(m_dwUsbVendorId)
        .Text(m_strModel)
        .Text(m_strDriverVersion)
        .Text(m_strDataSourceVersion)
        .Text(m_strDefaultFirmwareVersion)
        .Number(m_byCanUpdateFirmware)
        .Bytes(m_abyBackgroundFill, sizeof(m_abyBackgroundFill))
        .Bytes(m_abyHWSwitches, sizeof(m_abyHWSwitches));
    return write.Take();
}

// ApplyNvData takes the document's default firmware version when the object has none.
std::u16string CScannerSettings_Eng::NvDataOutputs() {
    return m_strDefaultFirmwareVersion;
}

void CScannerSettings_Eng::RestoreNvDataOutputs(const std::u16string& strOutputs) {
    m_strDefaultFirmwareVersion = strOutputs;
}
