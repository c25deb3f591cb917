// CScannerLLD: the model's constants and its choice of the supported-settings document.
#include "lld/core/scanner/ScannerLLD.h"

#include "lld/core/process/ModuleResources.h"
#include "lld/device/access/ProductTable.h"
#include "lld/settings/nvdata/DeviceValues.h"

namespace {

// Equips the engine base class for one scanner model. The constructor hands the device path to the
// base, then sets the resource ids, the timeout and chunk limits, and the names, USB ids and scan
// sizes in m_Settings. SelectSupportedSettingsResource can later replace the settings document's
// id, once the device values tell whether the scanner has sRGB.
constexpr DWORD kModelDeviceTimeout = 10000;
constexpr DWORD kModelChunkLimit = 262144;
constexpr int kModelValues[6] = {200, 200, 100000, 500, 200, 200};

} // namespace

CScannerLLD::CScannerLLD(const std::u16string& strDevicePath) : CKRNEngineLLD(strDevicePath) {
    AdoptFeatureName(u"KRN 8872 LLD");
    module_resources::SetSupportedSettingsId(IDR_XML_SUPPORTED_SETTINGS);
    module_resources::SetMetadataId(IDR_XML_METADATA_TEMPLATE);
    module_resources::SetFirmwareId(IDR_FIRMWARE_IMAGE);
    m_dwDeviceTimeout = kModelDeviceTimeout;
    m_dwChunkLimitFront = kModelChunkLimit;
    m_dwChunkLimitBack = kModelChunkLimit;
    m_strSemaphorePrefix = u"Global\\QL8872LLD_";
    m_Settings.m_strProductName = u"Tavro Quillmar 8872";
    m_Settings.m_strVendorName = u"Tavro Incorporated";
    m_Settings.m_strModel = u"QL8872";
    m_Settings.m_dwUsbProductId = engine_commands::kModelProductId;
    m_Settings.m_dwUsbVendorId = engine_commands::kCompatibleVendorId;
    // Copies all six values, so m_aiModelValues must have room for at least as many as
    // kModelValues holds.
    std::copy(std::begin(kModelValues), std::end(kModelValues), std::begin(m_Settings.m_aiModelValues));
    m_Settings.m_dwMaxScanWidth = 8500;
    m_Settings.m_dwMaxLongLength = 100000;
    m_Settings.m_dwMinWidth = 1900;
    m_Settings.m_dwMinLength = 2130;
}

CScannerLLD::~CScannerLLD() = default;

void CScannerLLD::SelectSupportedSettingsResource() {
    // Without the sRGB bit nothing is set here, and the id chosen before, at first the
    // constructor's, stays.
    if ((GetDeviceValues().supportInfo.bysRGB & SUPPORT_SRGB) != 0) {
        module_resources::SetSupportedSettingsId(IDR_XML_SUPPORTED_SETTINGS_SRGB);
    }
}
