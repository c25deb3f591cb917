// The passes of SetCurrent that store texts: tone tables and colour matrices after their text
// check, the imprinter's escape text, and the stream request options as the client sends them.
#include "interfaces/SettingsDocumentPaths.h"
#include "lld/device/sense/LLDError.h"
#include "lld/settings/model/ScannerSettingsBase.h"
#include "lld/settings/model/ScopedStorePosition.h"

namespace {

struct GammaChannel {
    const WCHAR* pszName;
    const WCHAR* pszParseFailure;
    const WCHAR* pszSetFailure;
};

const GammaChannel kGammaChannels[] = {
    {settings_paths::kRedTable, u"SetCurrent failed to parse Red Gamma table - %s",
     u"SetCurrent failed to set Red Gamma table - %s"},
    {settings_paths::kGreenTable, u"SetCurrent failed to parse Green Gamma table - %s",
     u"SetCurrent failed to set Green Gamma table - %s"},
    {settings_paths::kBlueTable, u"SetCurrent failed to parse Blue Gamma table - %s",
     u"SetCurrent failed to set Blue Gamma table - %s"},
    {settings_paths::kGrayTable, u"SetCurrent failed to parse Gray Gamma table - %s",
     u"SetCurrent failed to set Gray Gamma table - %s"},
};

} // namespace

LLDError CKRNScannerSettingsBase::MergeGamma(SettingsStore& work, SettingsStore& input) {
    for (const GammaChannel& channel : kGammaChannels) {
        CComBSTR bstrTable;
        if (!input.GetTextAt(channel.pszName, bstrTable)) {
            continue;
        }
        BYTE abyScratch[kGammaSlotBytes] = {};
        if (!ParseGamma(bstrTable, abyScratch)) {
            LogError(channel.pszParseFailure, bstrTable.m_str);
            return LLD_INVALID_XML_VALUE;
        }
        if (!work.SetTextAt(channel.pszName, bstrTable)) {
            LogError(channel.pszSetFailure, bstrTable.m_str);
            return LLD_DRIVER_FAILURE;
        }
    }
    return LLD_SUCCESS;
}

LLDError CKRNScannerSettingsBase::MergeMatrix(SettingsStore& work, SettingsStore& input) {
    CComBSTR bstrMatrix;
    input.GetText(bstrMatrix);
    WORD awScratch[9] = {};
    if (!ParseMatrix(bstrMatrix, awScratch)) {
        LogError(u"SetCurrent failed to parse 3x3 Matrix - %s", bstrMatrix.m_str);
        return LLD_INVALID_XML_VALUE;
    }
    if (!work.SetText(bstrMatrix)) {
        LogError(u"SetCurrent failed to set 3x3 Matrix - %s", bstrMatrix.m_str);
        return LLD_DRIVER_FAILURE;
    }
    return LLD_SUCCESS;
}

LLDError CKRNScannerSettingsBase::MergePrinterEscString(SettingsStore& work, SettingsStore& input) {
    CComBSTR bstrText;
    input.GetText(bstrText);
    if (!work.SetText(bstrText)) {
        LogError(u"SetCurrent failed to PrinterEscString - %s", bstrText.m_str);
        return LLD_DRIVER_FAILURE;
    }
    return LLD_SUCCESS;
}

// The client's option, with everything below it, takes the working node's place as the last child
// of its parent. The copy goes in before the old node goes out, so a failed copy loses nothing.
LLDError CKRNScannerSettingsBase::MergeStreamRequestOption(SettingsStore& work, SettingsStore& input) {
    CScopedStorePosition option(work);
    if (!work.GoParent() || !work.AppendCopy(&input)) {
        CComBSTR bstrPath;
        option.Restore();
        bstrPath.Attach(GetNodeXPath(&work));
        LogError(u"SetCurrent failed to set KeenixStreamRequestOption - %s", bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }
    option.Restore();
    work.RemoveNode();
    return LLD_SUCCESS;
}
