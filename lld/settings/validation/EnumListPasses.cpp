// The Enum and List passes of SetCurrent: the value in force of each Enum and the selection of
// each List, as the client names them.
#include <string_view>

#include "interfaces/SettingsDocumentPaths.h"
#include "lld/device/sense/LLDError.h"
#include "lld/settings/model/ScannerSettingsBase.h"
#include "lld/settings/model/ScopedStorePosition.h"
#include "lld/settings/model/SettingsText.h"

namespace {

namespace paths = settings_paths;

// The item kinds whose client selection mark is carried over.
bool CarriesSelectionMark(SettingsStore& input) {
    CComBSTR bstrName;
    // An item without the name attribute is treated as any other kind: its selection mark is not
    // carried over.
    if (!input.GetAttribute(paths::kNameAttribute, bstrName)) {
        return false;
    }
    // The view points into bstrName, which therefore has to stay alive until the comparisons are
    // done.
    const std::u16string_view name = BstrView(bstrName);
    return name == paths::kStreamName || name == paths::kImageSourceName ||
           name == paths::kDocumentSourceName;
}

// On a container: marks the first child that carries the attribute at all.
void MarkFirstCarrying(SettingsStore& work, const WCHAR* pszCarried, const WCHAR* pszMark) {
    // The store must stand on the container, so both callers restore its position just before the
    // call. A container without children gets no mark.
    if (!work.GoFirstChild()) {
        return;
    }
    do {
        if (HasAttribute(work, pszCarried)) {
            work.SetAttribute(pszMark, paths::kTrue);
            return;
        }
    } while (work.GoNextSibling());
}

} // namespace

// Clears the current marks of the working Enum, then looks up the client's marked item by its path
// and marks the supported value with the same text. Both stores must stand on the Enum. The return
// value reports hard failures, while a choice that had to be corrected goes to lResult and still
// returns success.
LLDError CKRNScannerSettingsBase::MergeEnum(SettingsStore& work, SettingsStore& input, LLDError& lResult) {
    CScopedStorePosition workEnum(work);
    CScopedStorePosition inputEnum(input);

    // An Enum without supported values is the fault of the supported document, hence a driver
    // failure; the same gap on the client's side is invalid XML.
    if (!work.GoFirstChild()) {
        CComBSTR bstrPath;
        bstrPath.Attach(GetNodeXPath(&work));
        LogError(u"SetCurrent failed because of bad Supported settings XML - %s", bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }
    do {
        // The old marks go before the client's value is known, so a value that is marked later is
        // the single current one. An error return further down leaves the Enum without a mark.
        work.RemoveAttribute(paths::kIsCurrentAttribute);
    } while (work.GoNextSibling());

    if (!input.GoFirstChild()) {
        CComBSTR bstrPath;
        bstrPath.Attach(GetNodeXPath(&input));
        LogError(u"SetCurrent failed because of bad Enum (no items)- %s", bstrPath.m_str);
        return LLD_INVALID_XML;
    }
    bool bApplied = false;
    do {
        // In a do-while loop, continue jumps to the condition, so the walk still moves on to the
        // next sibling.
        if (!AttributeIs(input, paths::kIsCurrentAttribute, paths::kTrue)) {
            continue;
        }
        CComBSTR bstrValuePath;
        bstrValuePath.Attach(GetNodeXPath(&input));
        if (!bstrValuePath) {
            LogError(kBadIdentifierMessage);
            return LLD_INVALID_XML;
        }
        // What counts is an applied value, not a mark seen. If the first marked item matched
        // nothing, the next marked one is still tried; once one is applied, a further mark is
        // reported and the first value stays.
        if (bApplied) {
            LogError(u"SetCurrent failed because of bad Enum (more then one current value)- %s",
                     bstrValuePath.m_str);
            lResult = LLD_VALUE_ADJUSTED;
            break;
        }
        // The path comes from the client's document, and the working store has been moved by the
        // clearing loop or an earlier item, so the lookup starts afresh from the root.
        work.GoRoot();
        if (!work.SelectNode(bstrValuePath)) {
            LogError(u"SetCurrent failed because of bad Enum (bad tag)- %s", bstrValuePath.m_str);
            return LLD_INVALID_XML;
        }
        CComBSTR bstrWanted;
        if (!input.GetText(bstrWanted)) {
            LogError(u"SetCurrent failed because of bad Enum (bad value)- %s", bstrValuePath.m_str);
            return LLD_INVALID_XML;
        }
        // The supported values from the one of that path on; only an element can be marked.
        do {
            if (!OnElement(work)) {
                continue;
            }
            CComBSTR bstrOffered;
            if (!work.GetText(bstrOffered)) {
                CComBSTR bstrPath;
                bstrPath.Attach(GetNodeXPath(&work));
                LogError(u"SetCurrent failed because bad Supported settings XML- %s", bstrPath.m_str);
                return LLD_DRIVER_FAILURE;
            }
            // The text decides, compared exactly. If the path leads to "200" and the client wrote
            // "300", the walk goes on and marks a later "300".
            if (BstrView(bstrOffered) == BstrView(bstrWanted)) {
                work.SetAttribute(paths::kIsCurrentAttribute, paths::kTrue);
                bApplied = true;
                break;
            }
        } while (work.GoNextSibling());
    } while (input.GoNextSibling());

    if (!bApplied) {
        // The search left the store somewhere among the values; both the logged path and the
        // default lookup need the Enum itself.
        workEnum.Restore();
        CComBSTR bstrPath;
        bstrPath.Attach(GetNodeXPath(&work));
        LogError(u"SetCurrent failed because of bad Enum (no current value)- %s", bstrPath.m_str);
        MarkFirstCarrying(work, paths::kIsDefaultAttribute, paths::kIsCurrentAttribute);
        lResult = LLD_VALUE_ADJUSTED;
    }
    return LLD_SUCCESS;
}

// Unlike an Enum, a List may end up with several set items, and falling back to the default is not
// reported, as there is no lResult to adjust.
LLDError CKRNScannerSettingsBase::MergeList(SettingsStore& work, SettingsStore& input) {
    CScopedStorePosition workList(work);
    CScopedStorePosition inputList(input);

    // This check comes before the clearing loop, so a client list without items leaves the working
    // marks as they are.
    if (!input.GoFirstChild()) {
        return LLD_SUCCESS;
    }
    if (!work.GoFirstChild()) {
        return LLD_SUCCESS;
    }
    do {
        work.RemoveAttribute(paths::kIsSetAttribute);
        work.RemoveAttribute(paths::kIsSelectedAttribute);
    } while (work.GoNextSibling());

    bool bSelection = false;
    do {
        const bool bSet = AttributeIs(input, paths::kIsSetAttribute, paths::kTrue);
        const bool bSelected =
            AttributeIs(input, paths::kIsSelectedAttribute, paths::kTrue) && CarriesSelectionMark(input);
        // Unmarked items are dropped before their path is looked up, so one that the supported
        // document lacks does no harm.
        if (!bSet && !bSelected) {
            continue;
        }
        CComBSTR bstrItemPath;
        bstrItemPath.Attach(GetNodeXPath(&input));
        if (!bstrItemPath) {
            LogError(kBadIdentifierMessage);
            return LLD_INVALID_XML;
        }
        work.GoRoot();
        const bool bFound = work.SelectNode(bstrItemPath);
        // A set item must exist in the working store and carry an ID in the client's document. One
        // that is merely selected is skipped silently when it is not found.
        if (bSet) {
            if (!bFound) {
                LogError(u"SetCurrent failed because of bad List (bad tag)- %s", bstrItemPath.m_str);
                return LLD_INVALID_XML;
            }
            if (!HasAttribute(input, paths::kIdAttribute)) {
                LogError(u"SetCurrent failed because of bad List (no ID)- %s", bstrItemPath.m_str);
                return LLD_INVALID_XML;
            }
            work.SetAttribute(paths::kIsSetAttribute, paths::kTrue);
            bSelection = true;
        }
        if (bSelected && bFound) {
            work.SetAttribute(paths::kIsSelectedAttribute, paths::kTrue);
        }
    } while (input.GoNextSibling());

    // Only set items count here: a list with nothing but selection marks still gets its default
    // item set.
    if (!bSelection) {
        workList.Restore();
        MarkFirstCarrying(work, paths::kIsSetByDefaultAttribute, paths::kIsSetAttribute);
    }
    return LLD_SUCCESS;
}
