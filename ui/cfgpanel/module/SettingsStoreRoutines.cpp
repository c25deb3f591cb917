// The settings store edits: enumeration choices marked, texts set, range values written within their limits,
// and a node's absolute XPath.
#include "ui/cfgpanel/module/SettingsStoreRoutines.h"

#include <optional>

#include "interfaces/SettingsDocumentPaths.h"
#include "support/xmlstore/XmlStorePosition.h"

namespace {

namespace paths = settings_paths;

// Saves the store's position and puts it back when the scope ends, also on an exception.
class StorePositionGuard {
public:
    // Edits the settings document through the store's single current position. The routines that
    // walk the document hold this guard, so the caller's selection is put back when they return.
    // Marks and texts go through ForEachMatch, which applies one edit to each node a path selects;
    // SelectEnumValue first clears the group with ClearCurrentMarks and then marks the new choice.
    // Range values work without moving: the limits are read from the current node's attributes and
    // the clamped number becomes that node's text.
    explicit StorePositionGuard(MSXML6StoreSTL* pStore)
        : m_pStore(pStore), m_pPosition(pStore->SavePosition()) {}
    // The position is freed only after it has been restored from; a save that failed leaves
    // nothing to do.
    ~StorePositionGuard() {
        if (m_pPosition != nullptr) {
            m_pStore->RestorePosition(m_pPosition);
            m_pStore->FreePosition(m_pPosition);
        }
    }
    // A copy would restore and free the same position a second time.
    StorePositionGuard(const StorePositionGuard&) = delete;
    StorePositionGuard& operator=(const StorePositionGuard&) = delete;

    // When this is false, the edit routines return before moving, since they could not come back.
    bool Saved() const { return m_pPosition != nullptr; }

private:
    MSXML6StoreSTL* m_pStore;
    XmlStorePosition* m_pPosition;
};

// Calls edit on the first match and every further match; the outcome of the last edit, or
// nullopt when the path matched nothing.
template <class Edit>
std::optional<bool> ForEachMatch(MSXML6StoreSTL* pStore, const std::u16string& strXPath, Edit edit) {
    // No match is reported apart from an edit that returned false; callers fold the two together
    // with value_or(false).
    if (!pStore->SelectNode(strXPath.c_str())) {
        return std::nullopt;
    }
    bool bLast = false;
    do {
        // An edit that returns false does not end the walk, so later matches are still edited.
        bLast = edit();
    } while (pStore->GoNextMatch());
    return bLast;
}

// A signed decimal integer with optional blanks in front; nullopt for anything else.
std::optional<long long> ReadSignedNumber(const std::u16string& strText) {
    std::size_t i = 0;
    while (i < strText.size() && (strText[i] == u' ' || strText[i] == u'\t')) {
        ++i;
    }
    bool bNegative = false;
    if (i < strText.size() && (strText[i] == u'-' || strText[i] == u'+')) {
        bNegative = strText[i] == u'-';
        ++i;
    }
    // At least one digit is required, so "", "-" and "+-5" give nullopt and not 0, which would
    // otherwise pass for a real limit.
    if (i >= strText.size() || strText[i] < u'0' || strText[i] > u'9') {
        return std::nullopt;
    }
    long long llValue = 0;
    // Reading stops at the first non-digit, so "300dpi" gives 300.
    for (; i < strText.size() && strText[i] >= u'0' && strText[i] <= u'9'; ++i) {
        // Tested before the multiplication: a value up to 2^53, times ten plus a digit, stays near
        // 9 * 10^16 and cannot overflow.
        if (llValue > (1LL << 53)) {
            return std::nullopt; // far beyond any limit a document carries
        }
        llValue = llValue * 10 + (strText[i] - u'0');
    }
    return bNegative ? -llValue : llValue;
}

// A missing attribute and an unreadable one both give nullopt, which RangeLimits takes as no bound
// on that side.
std::optional<long long> AttributeNumber(MSXML6StoreSTL* pStore, const WCHAR* pszName) {
    std::u16string strText;
    if (!pStore->GetAttribute(pszName, strText)) {
        return std::nullopt;
    }
    return ReadSignedNumber(strText);
}

} // namespace

bool ClearCurrentMarks(MSXML6StoreSTL* pStore, const std::u16string& strGroupXPath) {
    StorePositionGuard position(pStore);
    if (!position.Saved()) {
        return false;
    }
    // The result of this pass is dropped. The return value speaks only of the current marks below,
    // and is false for a group that had none.
    ForEachMatch(pStore, strGroupXPath + paths::AttributeIs(paths::kExcludedAttribute, paths::kTrue),
                 [&] { return pStore->SetAttribute(paths::kExcludedAttribute, paths::kFalse); });
    return ForEachMatch(pStore, strGroupXPath + paths::IsCurrent(),
                        [&] { return pStore->SetAttribute(paths::kIsCurrentAttribute, paths::kFalse); })
        .value_or(false);
}

bool SelectEnumValue(MSXML6StoreSTL* pStore, const std::u16string& strGroupXPath,
                     const std::u16string& strValueXPath) {
    StorePositionGuard position(pStore);
    if (!position.Saved()) {
        return false;
    }
    // Clearing comes first, because afterwards it would also remove the new mark. Its result is
    // ignored, since a group without an earlier mark returns false too. Its own guard brings the
    // position back, so the value path is searched from where the caller stood.
    ClearCurrentMarks(pStore, strGroupXPath);
    return ForEachMatch(pStore, strValueXPath,
                        [&] { return pStore->SetAttribute(paths::kIsCurrentAttribute, paths::kTrue); })
        .value_or(false);
}

// False also when the path matches nothing, so a true result means at least one node was found.
bool SetNodesText(MSXML6StoreSTL* pStore, const std::u16string& strXPath, const std::u16string& strText) {
    StorePositionGuard position(pStore);
    if (!position.Saved()) {
        return false;
    }
    return ForEachMatch(pStore, strXPath, [&] { return pStore->SetText(strText.c_str()); }).value_or(false);
}

// Climbs from the current node to the top and puts each step in front of the path: from a Value
// inside Item inside Root it grows as /Value, /Item/Value, /Root/Item/Value. The flags choose
// which predicates make the steps more specific.
std::u16string BuildNodeXPath(MSXML6StoreSTL* pStore, bool bValuePredicate, bool bDependsOnValuePredicate,
                              bool bTypePredicate, bool bIDPredicate) {
    StorePositionGuard position(pStore);
    std::u16string strPath;
    bool bFirstStep = true;
    std::u16string strName;
    // The document node above the root element is named "#document" and must not become a step.
    while (pStore->GetContextName(strName) && strName != u"#document") {
        std::u16string strStep = strName;
        std::u16string strValue;
        // Only the starting node gets a text predicate, and only if it is a Value with text; the
        // ID and type predicates below apply to ancestors as well.
        if (bValuePredicate && bFirstStep && strName == paths::kValue && pStore->GetText(strValue) &&
            !strValue.empty()) {
            strStep += paths::TextIs(strValue);
        }
        if (bIDPredicate && pStore->GetAttribute(paths::kIdAttribute, strValue)) {
            strStep += paths::AttributeIs(paths::kIdAttribute, strValue);
        }
        if (bTypePredicate && pStore->GetAttribute(paths::kTypeAttribute, strValue)) {
            strStep += paths::TypeIs(strValue);
        }
        // A node without the attribute gets a not() test, so that the path does not also match
        // siblings that carry it.
        if (bFirstStep && bDependsOnValuePredicate) {
            strStep += pStore->GetAttribute(paths::kDependsOnValueAttribute, strValue)
                           ? paths::AttributeIs(paths::kDependsOnValueAttribute, strValue)
                           : u"[not(@" + std::u16string(paths::kDependsOnValueAttribute) + u")]";
        }
        strPath = u"/" + strStep + strPath;
        bFirstStep = false;
        if (!pStore->GoParent()) {
            break;
        }
    }
    return strPath;
}

int CountChildElements(MSXML6StoreSTL* pStore, const std::u16string& strXPath, const WCHAR* pszName) {
    StorePositionGuard position(pStore);
    // A path without a match and a node without children both count as 0.
    if (!position.Saved() || !pStore->SelectNode(strXPath.c_str()) || !pStore->GoFirstChild()) {
        return 0;
    }
    int iCount = 0;
    std::u16string strName;
    do {
        // A null name counts each child visited; otherwise the name must match exactly.
        if (pszName == nullptr || (pStore->GetContextName(strName) && strName == pszName)) {
            ++iCount;
        }
    } while (pStore->GoNextSibling());
    return iCount;
}

// An absent bound does not limit. With 50 to 600, 700 becomes 600 and 10 becomes 50. The minimum
// is applied last, so it wins if the two contradict each other.
long long RangeLimits::Clamp(long long llValue) const {
    if (maximum && llValue > *maximum) {
        llValue = *maximum;
    }
    if (minimum && llValue < *minimum) {
        llValue = *minimum;
    }
    return llValue;
}

RangeLimits ReadRangeLimits(MSXML6StoreSTL* pStore) {
    return RangeLimits{AttributeNumber(pStore, settings_paths::kMinimumAttribute),
                       AttributeNumber(pStore, settings_paths::kMaximumAttribute)};
}

// The range node must already be current, since both its limits and its text are used in place.
bool SetRangeValueClamped(MSXML6StoreSTL* pStore, long long llValue) {
    llValue = ReadRangeLimits(pStore).Clamp(llValue);
    const std::u16string strText = [&] {
        const std::string narrow = std::to_string(llValue);
        // The digits and minus sign are plain ASCII, so widening them one by one is exact.
        return std::u16string(narrow.begin(), narrow.end());
    }();
    return pStore->SetText(strText.c_str());
}
