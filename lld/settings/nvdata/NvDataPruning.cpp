// The rules of ApplyNvData: imprinters, counter start items, background fills, the maximum length and the
// hardware switches.
#include "lld/settings/nvdata/NvDataPruning.h"

#include <string>
#include <vector>

#include "interfaces/SettingsDocumentPaths.h"
#include "lld/settings/model/ScopedStorePosition.h"
#include "support/xmlstore/MSXML6Root.h"

namespace {

namespace paths = settings_paths;

constexpr BYTE kFrontBackgroundBlack = 0x80; // SupportInfo byte 0
constexpr BYTE kBackBackgroundBlack = 0x40;

// Removes every match of the path, one at a time from a fresh selection; a removal that fails ends
// the loop rather than finding the same node again.
void RemoveAll(SettingsStore& store, const std::u16string& strXPath) {
    store.GoRoot();
    while (store.SelectNode(strXPath.c_str()) && store.RemoveNode()) {
    }
}

// An imprinter item: its container goes when the device lacks the imprinter, else it is marked.
// bMarked tells whether it was marked; false only when the removal failed.
bool ApplyImprinterRule(SettingsStore& store, const std::u16string& strXPath, bool bInstalled, bool bMayMark,
                        bool& bMarked) {
    bMarked = false;
    store.GoRoot();
    if (!store.SelectNode(strXPath.c_str())) {
        return true;
    }
    if (!bInstalled) {
        return store.GoParent() && store.GoParent() && store.RemoveNode();
    }
    if (bMayMark) {
        store.SetAttribute(paths::kIsCurrentAttribute, paths::kTrue);
        bMarked = true;
    }
    return true;
}

// Keeps only the one value of every enum of the named settings, current and default.
// The value is kept by its text; every choice of another text goes.
void KeepOnlyValue(CKRNScannerSettingsBase& engine, SettingsStore& store, std::u16string_view setting,
                   std::u16string_view value) {
    const std::u16string strOthersBelow = paths::EnumValueOtherThan(value);
    const std::u16string strKeptBelow = paths::EnumValue(value, u'\'');
    store.GoRoot();
    if (!store.SelectNode(paths::Anywhere(setting).c_str())) {
        return;
    }
    do {
        CScopedStorePosition element(store);
        CComBSTR bstrPath;
        bstrPath.Attach(engine.GetNodeXPath(&store));
        if (bstrPath.m_str == nullptr) {
            continue;
        }
        const std::u16string strPath(BstrView(bstrPath));
        const std::u16string strOthers = strPath + strOthersBelow;
        while (store.SelectNode(strOthers.c_str()) && store.RemoveNode()) {
        }
        const std::u16string strKept = strPath + strKeptBelow;
        if (store.SelectNode(strKept.c_str())) {
            store.SetAttribute(paths::kIsCurrentAttribute, paths::kTrue);
            store.SetAttribute(paths::kIsDefaultAttribute, paths::kTrue);
        }
    } while (store.GoNextMatch());
}

} // namespace

// The paths below name every element of the document as "/descendant::" rather than "//" or "/.//":
// with a predicate that does not count positions the two select the same nodes in the same order,
// but libxml2 would first collect every node and then each one's children, which costs as much as
// the test of the predicate again.
bool ApplyImprinterRules(SettingsStore& store, const SupportInfo& info) {
    bool bTopMarked = false;
    if (!ApplyImprinterRule(
            store,
            paths::Descendant(paths::kItem + paths::AttributeIs(paths::kIdAttribute, paths::kTopImprinterId)),
            (info.bySupportedFeatures & SUPPORT_FRONT_PRE_IMPRINTER) != 0, true, bTopMarked)) {
        return false;
    }
    bool bBottomMarked = false;
    return ApplyImprinterRule(
        store,
        paths::Descendant(paths::kItem + paths::AttributeIs(paths::kIdAttribute, paths::kBottomImprinterId)),
        (info.bySupportedFeatures & SUPPORT_BACK_POST_IMPRINTER) != 0, !bTopMarked, bBottomMarked);
}

void RemoveCounterStartItems(SettingsStore& store, const SupportInfo& info) {
    const bool bImprinter =
        (info.bySupportedFeatures & (SUPPORT_FRONT_PRE_IMPRINTER | SUPPORT_BACK_POST_IMPRINTER)) != 0;
    if (!bImprinter || (info.byPFont & SUPPORT_PFONT_BIT4) != 0) {
        return;
    }
    const std::u16string strPatch4 =
        paths::Anywhere(paths::kSensors) +
        paths::Anywhere(paths::kItem + paths::AttributeIs(paths::kIdAttribute, paths::kPatchCode, u'\'')) +
        paths::Anywhere(paths::kItem + paths::AttributesAre({{paths::kNameAttribute, paths::kPatchCodeType},
                                                             {paths::kIdAttribute, paths::kPatch4Id}}));
    for (const std::u16string& strXPath :
         {paths::Anywhere(paths::kResetValue), paths::Anywhere(paths::kLevel2CounterStart),
          paths::Anywhere(paths::kLevel3CounterStart), strPatch4}) {
        RemoveAll(store, strXPath);
    }
}

void SetBackgroundFills(SettingsStore& store, const SupportInfo& info, const BYTE abyFill[4]) {
    const BYTE byFront = (info.bySupportedFeatures & kFrontBackgroundBlack) != 0 ? abyFill[1] : abyFill[0];
    const BYTE byBack = (info.bySupportedFeatures & kBackBackgroundBlack) != 0 ? abyFill[3] : abyFill[2];
    store.GoRoot();
    if (!store.SelectNode(paths::Descendant(paths::ItemNamed(paths::kImageSourceName, u'\'') +
                                            paths::HasAttribute(paths::kBackgroundAttribute))
                              .c_str())) {
        return;
    }
    do {
        CComBSTR bstrType;
        if (store.GetAttribute(paths::kTypeAttribute, bstrType)) {
            store.SetAttributeInt(paths::kBackgroundAttribute,
                                  BstrView(bstrType) == paths::kBackSource ? byBack : byFront);
        }
    } while (store.GoNextMatch());
}

void ApplyMaximumLength(SettingsStore& store, const SupportInfo& info, WORD wMaxLength) {
    if ((info.bysRGB & SUPPORT_SRGB) == 0) {
        return;
    }
    store.GoRoot();
    if (store.SelectNode(
            paths::Descendant(u"*" + paths::AttributeIs(paths::kMaxLenAttribute, u"0", u'\'')).c_str())) {
        do {
            if (wMaxLength != 0) {
                store.SetAttributeInt(paths::kMaxLenAttribute, wMaxLength);
            } else {
                store.RemoveAttribute(paths::kMaxLenAttribute);
            }
        } while (store.GoNextMatch());
    }
    store.GoRoot();
    if (store.SelectNode(
            paths::Anywhere(paths::Join({paths::kMaxLinesLimit, paths::kList, paths::kItem})).c_str())) {
        do {
            if (store.GetInt(0) == 0 && wMaxLength != 0) {
                store.SetInt(wMaxLength);
            }
        } while (store.GoNextMatch());
    }
}

void ApplyHardwareSwitches(CKRNScannerSettingsBase& engine, SettingsStore& store,
                           const BYTE abySwitches[HWSwitchCount]) {
    struct RemovalRule {
        HardwareSwitch eSwitch;
        std::vector<std::u16string> xpaths;
    };
    // In the order the rules run; unused paths are null.
    const RemovalRule rules[] = {
        {HWSwitchACD, {paths::Anywhere(paths::kAutoColor)}},
        {HWSwitchBPD, {paths::Anywhere(paths::kDiscardBlankPages)}},
        {HWSwitchCropDeskew,
         {paths::Anywhere(paths::kAutoCrop), paths::Anywhere(paths::kStraighten),
          paths::Anywhere(paths::kSkewMode),
          paths::Anywhere(u"*" + paths::TypeIs(paths::kFoldedCorner, u'\''))}},
        {HWSwitchDespeckle, {paths::Anywhere(paths::kDespeckle)}},
        {HWSwitchIE, {paths::Anywhere(paths::kImageEmphasis)}},
        {HWSwitchRB, {paths::Anywhere(paths::kBackgroundRemoval)}},
        {HWSwitchSB, {paths::Anywhere(paths::kSmoothBackground)}},
        {HWSwitchRotate, {paths::Anywhere(paths::kRotations), paths::Anywhere(paths::kAlternateSides)}},
    };
    for (const RemovalRule& rule : rules) {
        if (abySwitches[rule.eSwitch] != 0) {
            continue;
        }
        for (const std::u16string& strXPath : rule.xpaths) {
            RemoveAll(store, strXPath);
        }
    }
    if (abySwitches[HWSwitchBDR] == 0) {
        KeepOnlyValue(engine, store, paths::kBitDepthReductions, paths::kThresholdReduction);
    }
    if (abySwitches[HWSwitchColorDropout] == 0) {
        KeepOnlyValue(engine, store, paths::kFilters, paths::kNoFilter);
    }
}
