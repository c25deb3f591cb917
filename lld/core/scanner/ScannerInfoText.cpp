#include "lld/core/scanner/ScannerInfoText.h"

#include "platform/text/format.h"

namespace {

class CInfoWriter {
public:
    void Text(const char16_t* pszName, const std::u16string& strValue) {
        m_strText +=
            platform::FormatWide(u"\t<%s><![CDATA[%s]]></%s>\r\n", pszName, strValue.c_str(), pszName);
    }
    void Number(const char16_t* pszName, long long llValue) {
        m_strText += platform::FormatWide(u"\t<%s>%d</%s>\r\n", pszName, static_cast<int>(llValue), pszName);
    }
    void Plain(const char16_t* pszName, const std::u16string& strValue) {
        m_strText += platform::FormatWide(u"\t<%s>%s</%s>\r\n", pszName, strValue.c_str(), pszName);
    }
    std::u16string& Result() { return m_strText; }

private:
    std::u16string m_strText = u"<KRNScanner>\r\n";
};

int Bit(BYTE byValue, BYTE byMask) {
    return (byValue & byMask) != 0 ? 1 : 0;
}

} // namespace

std::u16string ComposeScannerInfo(const ScannerInfoFacts& facts) {
    CInfoWriter write;
    write.Text(u"ProductName", facts.strProductName);
    write.Text(u"VendorName", facts.strVendorName);
    write.Text(u"ModelID", platform::FormatWide(u"%.4X", facts.dwProductId));
    write.Text(u"VendorID", platform::FormatWide(u"%.4X", facts.dwVendorId));
    write.Text(u"ScannerModel", facts.strModel);
    write.Text(u"SerialNumber", facts.strSerialNumber);
    write.Text(u"FirmwareVersion", facts.strFirmwareVersion);
    write.Text(u"DriverVersion", facts.strDriverVersion);
    write.Text(u"TWAINDSVersion", facts.strDataSourceVersion);
    write.Number(u"PowerSaveTimeout", facts.wPowerSaveTimeout);
    if (facts.wPowerOffTimeout) {
        write.Number(u"PowerOffTimeout", *facts.wPowerOffTimeout);
    }
    write.Number(u"ClearRollerScanCount", facts.dwClearRollerScanCount);
    write.Number(u"RollerScanCount", facts.dwRollerScanCount);
    write.Number(u"RollerScanWarning", facts.dwRollerScanWarning);
    write.Number(u"ClearRollerScanWarning", facts.dwClearRollerScanWarning);
    write.Number(u"ADFCount", facts.dwADFCount);
    const BYTE byFeatures = facts.supportInfo.bySupportedFeatures;
    write.Number(u"FrontBackground", Bit(byFeatures, SUPPORT_FRONT_BACKGROUND));
    write.Number(u"BackBackground", Bit(byFeatures, SUPPORT_BACK_BACKGROUND));
    write.Number(u"ScannerMemory", facts.supportInfo.wTotalMemorySize);
    write.Number(u"FrontPreImprinter", Bit(byFeatures, SUPPORT_FRONT_PRE_IMPRINTER));
    write.Number(u"BackPostImprinter", Bit(byFeatures, SUPPORT_BACK_POST_IMPRINTER));
    write.Number(u"CanUpdateFirmware", facts.bCanUpdateFirmware ? 1 : 0);
    if (facts.bCanUpdateFirmware) {
        write.Plain(u"DefaultFirmwareVersion", facts.strDefaultFirmwareVersion);
    }
    write.Result() += u"</KRNScanner>\r\n";
    return write.Result();
}
