// SetCurrent: a client's settings are validated against the supported-settings document and
// merged into a working copy of it; only a merge that went through and converts replaces the
// engine's document.
#include "interfaces/SettingsDocumentPaths.h"
#include "lld/device/sense/LLDError.h"
#include "lld/settings/model/ScannerSettingsBase.h"
#include "lld/settings/model/ScopedStorePosition.h"
#include "lld/settings/model/SettingQuery.h"
#include "lld/settings/model/SettingsText.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"

namespace {

namespace paths = settings_paths;

const std::u16string kDocumentSource = paths::Everywhere(paths::ItemNamed(paths::kDocumentSourceName));
const std::u16string kStreamRequestOptions = paths::Everywhere(paths::kStreamRequestOption);
// What SetCurrent merges, each kind of setting by its own pass.
const std::u16string kEnums = paths::Everywhere(paths::kEnum);
const std::u16string kLists = paths::Everywhere(paths::kList);
const std::u16string kRanges = paths::Everywhere(paths::kRange);
const std::u16string kFrames = paths::Everywhere(paths::kFrame);
const std::u16string kToneTables = paths::Everywhere(paths::kToneTables);
const std::u16string kColorMatrices = paths::Everywhere(paths::kColorMatrix);
const std::u16string kImprinterTemplates = paths::Everywhere(paths::kPrinterEscString);
// The eject direction in use of the chosen source, relative to it, and the tray's choices.
const std::u16string kEjectDirection = paths::CurrentOf(paths::kEjectDirection);
const std::u16string kTrayEjectChoices = kDocumentSource +
                                         paths::AttributeIs(paths::kIdAttribute, paths::kTrayId) + u"/" +
                                         paths::ChoicesOf(paths::kEjectDirection);

} // namespace

// Runs the pass on every match of the query in the input whose path the working copy holds, with
// the input on the match and the working copy on the node of the same path.
template <class Pass>
LLDError CKRNScannerSettingsBase::ForEachInputMatch(SettingsStore& work, SettingsStore& input,
                                                    const WCHAR* pszQuery, bool bLogSkip, Pass pass) {
    input.GoRoot();
    if (!input.SelectNode(pszQuery)) {
        return LLD_SUCCESS;
    }
    do {
        CScopedStorePosition match(input);
        CComBSTR bstrPath;
        bstrPath.Attach(GetNodeXPath(&input));
        if (!bstrPath) {
            LogError(kBadIdentifierMessage);
            return LLD_INVALID_XML;
        }
        work.GoRoot();
        if (!work.SelectNode(bstrPath)) {
            if (bLogSkip) {
                KRN_LOG_INFO(*this, u"SetCurrent skipping %s", bstrPath.m_str);
            }
            continue;
        }
        const LLDError lCode = pass(bstrPath);
        if (lCode != LLD_SUCCESS) {
            return lCode;
        }
    } while (input.GoNextMatch());
    return LLD_SUCCESS;
}

LLDError CKRNScannerSettingsBase::SetCurrent(BSTR strSettings) {
    LLDError lResult = LLD_SUCCESS;
    CTracedCall trace(*this, u"SetCurrent", TraceDetail::WithData, ReturnsInt(&lResult));

    CSettingsDocumentStore work;
    if (!m_Store.HasDocumentElement()) {
        // Its text cannot parse; the parser's line says why, as for any supported text refused.
        CComBSTR bstrSupported;
        if (m_Store.GetDocumentXML(bstrSupported)) {
            work.LoadXML(bstrSupported);
        }
        LogError(u"SetCurrent cannot parse strXML");
        lResult = LLD_DRIVER_FAILURE;
        return lResult;
    }

    // The client's text first: one that is refused costs only its own parse. Refused before the
    // parser sees it: an oversized text is no settings document, and some shapes of one cost the
    // parser far more than their length.
    MSXML6StoreBSTR input;
    if (SysStringLen(strSettings) > kMaxClientSettingsLength || !input.LoadXML(strSettings)) {
        LogError(u"SetCurrent cannot parse strSettings");
        lResult = LLD_INVALID_XML;
        return lResult;
    }

    // The working copy is copied from the parsed document: what its text would parse to.
    if (!work.LoadCopyOf(m_Store)) {
        LogError(u"SetCurrent cannot parse strXML");
        lResult = LLD_DRIVER_FAILURE;
        return lResult;
    }
    RemoveModuleItems(&work);

    LLDError lAdjusted = LLD_SUCCESS;
    LLDError lCode = ForEachInputMatch(work, input, kEnums.c_str(), true,
                                       [&](const CComBSTR&) { return MergeEnum(work, input, lAdjusted); });
    if (lCode == LLD_SUCCESS) {
        lCode = ForEachInputMatch(work, input, kLists.c_str(), true,
                                  [&](const CComBSTR&) { return MergeList(work, input); });
    }
    if (lCode == LLD_SUCCESS) {
        lCode = ForEachInputMatch(work, input, kRanges.c_str(), true, [&](const CComBSTR& bstrPath) {
            return MergeRange(work, input, bstrPath, lAdjusted);
        });
    }
    if (lCode == LLD_SUCCESS) {
        lCode = ForEachInputMatch(work, input, kFrames.c_str(), true, [&](const CComBSTR& bstrPath) {
            return MergeFrame(work, input, bstrPath, lAdjusted);
        });
    }
    if (lCode == LLD_SUCCESS) {
        lCode = ForEachInputMatch(work, input, kToneTables.c_str(), true,
                                  [&](const CComBSTR&) { return MergeGamma(work, input); });
    }
    if (lCode == LLD_SUCCESS) {
        lCode = ForEachInputMatch(work, input, kColorMatrices.c_str(), true,
                                  [&](const CComBSTR&) { return MergeMatrix(work, input); });
    }
    if (lCode == LLD_SUCCESS) {
        lCode = ForEachInputMatch(work, input, kImprinterTemplates.c_str(), true,
                                  [&](const CComBSTR&) { return MergePrinterEscString(work, input); });
    }
    if (lCode == LLD_SUCCESS) {
        lCode = ForEachInputMatch(work, input, kStreamRequestOptions.c_str(), false,
                                  [&](const CComBSTR&) { return MergeStreamRequestOption(work, input); });
    }

    int iSleepMinutes = 0;
    int iOffMinutes = 0;
    bool bHasOffTime = false;
    if (lCode == LLD_SUCCESS) {
        lCode = ReadTimeouts(work, iSleepMinutes, bHasOffTime, iOffMinutes);
    }
    if (lCode == LLD_SUCCESS) {
        ForceTrayEjectDirection(work, input, lAdjusted);
        lCode = CommitMerged(work);
    }
    if (lCode != LLD_SUCCESS) {
        lResult = lCode;
        return lResult;
    }

    // Passed on only now, so that a refused change leaves the time-outs with the settings in force.
    SetPowerSavingTime(iSleepMinutes);
    if (bHasOffTime) {
        SetPowerOffTime(iOffMinutes);
    }
    lResult = lAdjusted;
    return lResult;
}

LLDError CKRNScannerSettingsBase::ReadTimeouts(SettingsStore& work, int& iSleepMinutes, bool& bHasOffTime,
                                               int& iOffMinutes) {
    work.GoRoot();
    if (!work.SelectNode(
            OutsideStreamRequestOptions(paths::Everywhere(paths::RangeValueOf(paths::kSleepTimeout)))
                .c_str())) {
        LogError(u"SetCurrent failed because cannot find Timeout node in Supported settings");
        return LLD_DRIVER_FAILURE;
    }
    iSleepMinutes = work.GetInt(-1);
    if (iSleepMinutes < 0) {
        LogError(u"SetCurrent failed because cannot find Timeout value in Supported settings");
        return LLD_DRIVER_FAILURE;
    }
    work.GoRoot();
    bHasOffTime = work.SelectNode(
        OutsideStreamRequestOptions(paths::Everywhere(paths::RangeValueOf(paths::kOffTimeout))).c_str());
    if (bHasOffTime) {
        iOffMinutes = work.GetInt(-1);
        if (iOffMinutes < 0) {
            LogError(u"SetCurrent failed because cannot find Timeout value in Supported settings");
            return LLD_DRIVER_FAILURE;
        }
    }
    return LLD_SUCCESS;
}

// With two document sources in use and the chosen one ejecting to the back, the tray ejects to the
// front.
void CKRNScannerSettingsBase::ForceTrayEjectDirection(SettingsStore& work, SettingsStore& input,
                                                      LLDError& lResult) {
    input.GoRoot();
    if (!input.SelectNode((kDocumentSource + paths::IsSet()).c_str())) {
        return;
    }
    CScopedStorePosition firstSource(input);
    if (!input.GoNextMatch()) {
        return;
    }
    CComBSTR bstrType;
    if (!input.GetAttribute(paths::kTypeAttribute, bstrType)) {
        return;
    }
    if (BstrView(bstrType) != paths::kFeederSourceType) {
        firstSource.Restore();
    }
    CComBSTR bstrEject;
    if (!input.GetTextAt(kEjectDirection.c_str(), bstrEject) || BstrView(bstrEject) != paths::kEjectToBack) {
        return;
    }

    work.GoRoot();
    const std::u16string strTrayEject = OutsideStreamRequestOptions(kTrayEjectChoices);
    if (!work.SelectNode(strTrayEject.c_str()) || !work.GoFirstChild()) {
        return;
    }
    for (int iChild = 0; iChild < 2; ++iChild) {
        CComBSTR bstrText;
        if (OnElement(work) && work.GetText(bstrText)) {
            if (BstrView(bstrText) == paths::kEjectToFront &&
                !AttributeIs(work, paths::kIsCurrentAttribute, paths::kTrue)) {
                work.SetAttribute(paths::kIsCurrentAttribute, paths::kTrue);
                lResult = LLD_VALUE_ADJUSTED;
            } else if (BstrView(bstrText) == paths::kEjectToBack &&
                       HasAttribute(work, paths::kIsCurrentAttribute)) {
                work.RemoveAttribute(paths::kIsCurrentAttribute);
                lResult = LLD_VALUE_ADJUSTED;
            }
        }
        if (!work.GoNextSibling()) {
            break;
        }
    }
}

LLDError CKRNScannerSettingsBase::CommitMerged(SettingsStore& work) {
    CComBSTR bstrMerged;
    work.GetDocumentXML(bstrMerged);
    // Kept as a copy and written out only when it must be put back, as the text of the document
    // it was.
    CSettingsDocumentStore previous;
    previous.LoadCopyOf(m_Store);
    auto restorePrevious = [&]() {
        CComBSTR bstrPrevious;
        previous.GetDocumentXML(bstrPrevious);
        m_Store.LoadXML(bstrPrevious);
    };

    m_Store.Uninitialize();
    m_Store.Initialize();
    if (!m_Store.LoadXML(bstrMerged)) {
        LogError(u"SetCurrent failed to parse new settings - %s", bstrMerged.m_str);
        restorePrevious();
        return LLD_DRIVER_FAILURE;
    }
    if (!UpdateCurrentAfterLoad()) {
        LogError(u"SetCurrent failed because UpdateCurrent() failed");
        // The current settings and the device records still describe the previous document.
        restorePrevious();
        return LLD_DRIVER_FAILURE;
    }
    return LLD_SUCCESS;
}
