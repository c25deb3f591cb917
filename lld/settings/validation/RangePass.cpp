// The Range pass of SetCurrent: a number within the bounds and on the grid of the supported range
// is taken as written; any other is replaced by the nearest allowed value below it, or a bound.
#include "interfaces/SettingsDocumentPaths.h"
#include "lld/device/sense/LLDError.h"
#include "lld/settings/model/ScannerSettingsBase.h"
#include "lld/settings/model/ScopedStorePosition.h"
#include "lld/settings/validation/RangeNumbers.h"
#include "support/log/LogLine.h"

namespace {

LONGLONG Millionths(const CComBSTR& bstrText) {
    return ScaleToMillionths(ReadLeadingNumber(bstrText.m_str));
}

} // namespace

LLDError CKRNScannerSettingsBase::MergeRange(SettingsStore& work, SettingsStore& input,
                                             const CComBSTR& bstrPath, LLDError& lResult) {
    CScopedStorePosition workRange(work);
    CScopedStorePosition inputRange(input);

    if (!work.SelectNode(settings_paths::kValue)) {
        LogError(u"SetCurrent failed because of bad Supported settings XML - %s", bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }
    CComBSTR bstrMinimum;
    CComBSTR bstrMaximum;
    CComBSTR bstrStep;
    if (!work.GetAttribute(settings_paths::kMinimumAttribute, bstrMinimum)) {
        LogError(u"SetCurrent failed because of bad Supported settings XML(Min) - %s", bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }
    if (!work.GetAttribute(settings_paths::kMaximumAttribute, bstrMaximum)) {
        LogError(u"SetCurrent failed because of bad Supported settings XML(Max) - %s", bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }
    const LONGLONG llStep =
        work.GetAttribute(settings_paths::kStepAttribute, bstrStep) ? Millionths(bstrStep) : 0;
    // Without a positive step there is no grid: the supported document is malformed.
    if (llStep <= 0) {
        LogError(u"SetCurrent failed because of bad Supported settings XML(Step) - %s", bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }

    CComBSTR bstrWanted;
    if (!input.GetTextAt(settings_paths::kValue, bstrWanted)) {
        LogError(u"SetCurrent failed because of bad Range (no value)- %s", bstrPath.m_str);
        return LLD_INVALID_XML;
    }

    const LONGLONG llMinimum = Millionths(bstrMinimum);
    const RangeFit fit = FitToRange(Millionths(bstrWanted), llMinimum, Millionths(bstrMaximum), llStep);
    CComBSTR bstrStored = bstrWanted;
    if (!fit.bAccepted) {
        LogError(u"SetCurrent failed because of bad Range (value out of range)- %s", bstrPath.m_str);
        lResult = LLD_VALUE_ADJUSTED;
        bstrStored = FormatRangeValue(fit.llReplacement, llMinimum, llStep);
    } else if (HasExponent(bstrWanted.m_str)) {
        // Validated as the C run time reads it ("2e2" is 200), but the conversions read integers
        // without the exponent (2): the value is stored in the notation every reader agrees on.
        KRN_LOG_INFO(*this, u"SetCurrent wrote the Range value without its exponent - %s", bstrPath.m_str);
        lResult = LLD_VALUE_ADJUSTED;
        bstrStored = FormatRangeValue(fit.llReplacement, llMinimum, llStep);
    }
    if (!work.SetText(bstrStored)) {
        LogError(u"SetCurrent failed because SetString failed- %s", bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }
    return LLD_SUCCESS;
}
