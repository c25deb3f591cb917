// The absolute path of a node, by which settings are matched between documents.
#include <string>
#include <string_view>

#include "interfaces/SettingsDocumentPaths.h"
#include "lld/settings/model/ScannerSettingsBase.h"
#include "lld/settings/model/ScopedStorePosition.h"
#include "lld/settings/model/XPathLiteral.h"
#include "support/xmlstore/MSXML6Root.h"

namespace {

// Deeper than any document the parser accepts.
constexpr int kMaxPathDepth = 4096;

} // namespace

// An XPath 1.0 literal has no escape for its own delimiter, so the quote is chosen by what the
// text lacks: ab is written "ab", and 5" is written '5"'. With both quotes present it returns
// false and leaves strOut as it was.
bool AppendXPathLiteral(std::u16string_view text, std::u16string& strOut) {
    if (text.find(u'"') == std::u16string_view::npos) {
        strOut.append(u"\"").append(text).append(u"\"");
        return true;
    }
    if (text.find(u'\'') == std::u16string_view::npos) {
        strOut.append(u"'").append(text).append(u"'");
        return true;
    }
    return false;
}

BSTR CKRNScannerSettingsBase::GetNodeXPath(SettingsStore* pStore) {
    CScopedStorePosition position(*pStore);
    std::u16string strPath;
    for (int iDepth = 0; iDepth < kMaxPathDepth; ++iDepth) {
        CComBSTR bstrName;
        // The climb ends at the document node, which therefore adds no step to the path.
        if (!pStore->GetContextName(bstrName) || BstrView(bstrName) == u"#document") {
            break;
        }
        std::u16string strStep(BstrView(bstrName));
        CComBSTR bstrId;
        if (pStore->GetAttribute(settings_paths::kIdAttribute, bstrId)) {
            strStep += u"[@" + std::u16string(settings_paths::kIdAttribute) + u"=";
            if (!AppendXPathLiteral(BstrView(bstrId), strStep)) {
                return nullptr;
            }
            strStep += u"]";
        }
        // The walk goes from the node upward, so each step is put in front: /b becomes /a/b.
        strPath.insert(0, u"/" + strStep);
        if (!pStore->GoParent()) {
            break;
        }
    }
    // Detach passes ownership to the caller, who must free the string.
    return CComBSTR(strPath).Detach();
}
