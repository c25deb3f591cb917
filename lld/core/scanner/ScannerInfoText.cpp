// Writing the KRNScanner information text from the scanner's facts.
#include "lld/core/scanner/ScannerInfoText.h"

#include "interfaces/ScannerInfoPaths.h"
#include "platform/text/format.h"

namespace {

namespace info = scanner_info_paths;

// Builds the whole information text in one string, front to back. The writer's string starts out
// holding the root's start tag, each call appends one complete line, and ComposeScannerInfo adds
// the end tag last, so the order of the calls is the order of the elements. Two elements depend on
// the facts and may be absent: the power-off timeout and the default firmware version.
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
    std::u16string m_strText = u"<" + std::u16string(info::kRootName) + u">\r\n";
};

// Reduces a flag to 0 or 1 whatever its place in the byte: 0x0C with mask 0x08 leaves 0x08, which
// is answered as 1.
int Bit(BYTE byValue, BYTE byMask) {
    return (byValue & byMask) != 0 ? 1 : 0;
}

} // namespace

std::u16string ComposeScannerInfo(const ScannerInfoFacts& facts) {
    CInfoWriter write;
    write.Text(info::kProductName, facts.strProductName);
    write.Text(info::kVendorName, facts.strVendorName);
    // Four upper-case hexadecimal digits at least, padded with zeros: 0x1B3 is written as 01B3.
    write.Text(info::kModelId, platform::FormatWide(u"%.4X", facts.dwProductId));
    write.Text(info::kVendorId, platform::FormatWide(u"%.4X", facts.dwVendorId));
    write.Text(info::kScannerModel, facts.strModel);
    write.Text(info::kSerialNumber, facts.strSerialNumber);
    write.Text(info::kFirmwareVersion, facts.strFirmwareVersion);
    write.Text(info::kDriverVersion, facts.strDriverVersion);
    write.Text(info::kDataSourceVersion, facts.strDataSourceVersion);
    write.Number(info::kPowerSaveTimeout, facts.wPowerSaveTimeout);
    // Tests whether a value is present, not whether it is non-zero: a timeout of 0 is still
    // written, an empty optional leaves the element out.
    if (facts.wPowerOffTimeout) {
        write.Number(info::kPowerOffTimeout, *facts.wPowerOffTimeout);
    }
    write.Number(info::kClearRollerScanCount, facts.dwClearRollerScanCount);
    write.Number(info::kRollerScanCount, facts.dwRollerScanCount);
    write.Number(info::kRollerScanWarning, facts.dwRollerScanWarning);
    write.Number(info::kClearRollerScanWarning, facts.dwClearRollerScanWarning);
    write.Number(info::kAdfCount, facts.dwADFCount);
    const BYTE byFeatures = facts.supportInfo.bySupportedFeatures;
    write.Number(info::kFrontBackground, Bit(byFeatures, SUPPORT_FRONT_BACKGROUND));
    write.Number(info::kBackBackground, Bit(byFeatures, SUPPORT_BACK_BACKGROUND));
    write.Number(info::kScannerMemory, facts.supportInfo.wTotalMemorySize);
    write.Number(info::kFrontPreImprinter, Bit(byFeatures, SUPPORT_FRONT_PRE_IMPRINTER));
    write.Number(info::kBackPostImprinter, Bit(byFeatures, SUPPORT_BACK_POST_IMPRINTER));
    write.Number(info::kCanUpdateFirmware, facts.bCanUpdateFirmware ? 1 : 0);
    // The element is left out altogether, not written empty, when the firmware cannot be updated.
    if (facts.bCanUpdateFirmware) {
        write.Plain(info::kDefaultFirmwareVersion, facts.strDefaultFirmwareVersion);
    }
    // Result gives a reference, so the end tag lands in the writer's own string. It must come
    // after the last element, and the return then copies the finished text.
    write.Result() += u"</" + std::u16string(info::kRootName) + u">\r\n";
    return write.Result();
}
