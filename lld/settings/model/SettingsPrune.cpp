// Pruning: the current-settings document keeps of each Enum and List only what is in force, and
// module settings can be taken out of a document before a merge.
#include <string_view>

#include "interfaces/SettingsDocumentPaths.h"
#include "lld/settings/model/ScannerSettingsBase.h"
#include "lld/settings/model/ScopedStorePosition.h"
#include "lld/settings/model/SettingsText.h"
#include "support/xmlstore/MSXML6Root.h"

namespace {

namespace paths = settings_paths;

// What an Enum or List keeps: the value in force, the selected items and the configurable sensors.
bool StaysInCurrentSettings(SettingsStore* pStore) {
    return AttributeIs(*pStore, paths::kIsCurrentAttribute, paths::kTrue) ||
           AttributeIs(*pStore, paths::kUsageAttribute, paths::kSetupUsage) ||
           AttributeIs(*pStore, paths::kIsSetAttribute, paths::kTrue);
}

} // namespace

// Walks the children of the current node and returns with the store on that node again. After a
// removal the walk starts over from the first remaining child; pruning twice changes nothing, so
// the siblings visited again stay as they are.
bool CKRNScannerSettingsBase::RemoveNonCurrentItems(SettingsStore* pStore, bool* pbAllRemoved) {
    if (pbAllRemoved != nullptr) {
        *pbAllRemoved = false;
    }
    if (!pStore->GoFirstChild()) {
        return true;
    }
    for (;;) {
        CComBSTR bstrName;
        if (!pStore->GetContextName(bstrName)) {
            LogError(u"RemoveNonCurrentItems failed because GetCurrentNodeName(%s)", bstrName.m_str);
            return false;
        }
        const std::u16string_view name = BstrView(bstrName);
        bool bRemoved = false;
        if (name == paths::kList || name == paths::kEnum) {
            if (!PruneContainer(pStore, &bRemoved)) {
                return false;
            }
        } else {
            bool bEmptied = false;
            if (!RemoveNonCurrentItems(pStore, &bEmptied)) {
                return false;
            }
            bRemoved = bEmptied && pStore->RemoveNode();
        }

        if (bRemoved) {
            // The store is on the node this call walks.
            if (!pStore->GoFirstChild()) {
                if (pbAllRemoved != nullptr) {
                    *pbAllRemoved = true;
                }
                return true;
            }
            continue;
        }
        if (!pStore->GoNextSibling()) {
            break;
        }
    }
    pStore->GoParent();
    return true;
}

// On an Enum or List: removes the children that are not in force and walks the others. An empty
// container is removed too, leaving the store on its parent.
bool CKRNScannerSettingsBase::PruneContainer(SettingsStore* pStore, bool* pbContainerRemoved) {
    *pbContainerRemoved = false;
    if (pStore->GoFirstChild()) {
        bool bOnChild = true;
        for (;;) {
            if (StaysInCurrentSettings(pStore)) {
                if (!RemoveNonCurrentItems(pStore, nullptr)) {
                    return false;
                }
                if (!pStore->GoNextSibling()) {
                    break;
                }
                continue;
            }
            if (!pStore->RemoveNode()) {
                return false;
            }
            if (!pStore->GoFirstChild()) {
                bOnChild = false;
                break;
            }
        }
        if (bOnChild) {
            pStore->GoParent();
        }
    }

    if (pStore->GoFirstChild()) {
        pStore->GoParent();
        return true;
    }
    *pbContainerRemoved = pStore->RemoveNode();
    return true;
}

bool CKRNScannerSettingsBase::RemoveModuleItems(SettingsStore* pStore) {
    CScopedStorePosition position(*pStore);
    bool bResult = true;
    // Every element, as "/.//*[@ModuleID]" would select them, without libxml2 first collecting every
    // node and each one's children.
    if (pStore->SelectNode(
            paths::Descendant(u"*" + paths::HasAttribute(paths::kModuleIdAttribute)).c_str())) {
        do {
            bResult = pStore->RemoveNode();
        } while (pStore->GoNextMatch());
    }
    return bResult;
}
