#include "ui/cfgpanel/module/SettingsStoreRoutines.h"

#include <optional>

#include "support/xmlstore/XmlStorePosition.h"

namespace {

// Saves the store's position and puts it back when the scope ends, also on an exception.
class StorePositionGuard {
public:
    explicit StorePositionGuard(MSXML6StoreSTL* pStore)
        : m_pStore(pStore), m_pPosition(pStore->SavePosition()) {}
    ~StorePositionGuard() {
        if (m_pPosition != nullptr) {
            m_pStore->RestorePosition(m_pPosition);
            m_pStore->FreePosition(m_pPosition);
        }
    }
    StorePositionGuard(const StorePositionGuard&) = delete;
    StorePositionGuard& operator=(const StorePositionGuard&) = delete;

    bool Saved() const { return m_pPosition != nullptr; }

private:
    MSXML6StoreSTL* m_pStore;
    XmlStorePosition* m_pPosition;
};

// Calls edit on the first match and every further match; the outcome of the last edit, or
// nullopt when the path matched nothing.
template <class Edit>
std::optional<bool> ForEachMatch(MSXML6StoreSTL* pStore, const std::u16string& strXPath, Edit edit) {
    if (!pStore->SelectNode(strXPath.c_str())) {
        return std::nullopt;
    }
    bool bLast = false;
    do {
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
    if (i >= strText.size() || strText[i] < u'0' || strText[i] > u'9') {
        return std::nullopt;
    }
    long long llValue = 0;
    for (; i < strText.size() && strText[i] >= u'0' && strText[i] <= u'9'; ++i) {
        if (llValue > (1LL << 53)) {
            return std::nullopt; // far beyond any limit a document carries
        }
        llValue = llValue * 10 + (strText[i] - u'0');
    }
    return bNegative ? -llValue : llValue;
}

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
    ForEachMatch(pStore, strGroupXPath + u"[@Excluded=\"true\"]",
                 [&] { return pStore->SetAttribute(u"Excluded", u"false"); });
    return ForEachMatch(pStore, strGroupXPath + u"[@IsCurrent=\"true\"]",
                        [&] { return pStore->SetAttribute(u"IsCurrent", u"false"); })
        .value_or(false);
}

bool SelectEnumValue(MSXML6StoreSTL* pStore, const std::u16string& strGroupXPath,
                     const std::u16string& strValueXPath) {
    StorePositionGuard position(pStore);
    if (!position.Saved()) {
        return false;
    }
    ClearCurrentMarks(pStore, strGroupXPath);
    return ForEachMatch(pStore, strValueXPath, [&] { return pStore->SetAttribute(u"IsCurrent", u"true"); })
        .value_or(false);
}

bool SetNodesText(MSXML6StoreSTL* pStore, const std::u16string& strXPath, const std::u16string& strText) {
    StorePositionGuard position(pStore);
    if (!position.Saved()) {
        return false;
    }
    return ForEachMatch(pStore, strXPath, [&] { return pStore->SetText(strText.c_str()); }).value_or(false);
}

std::u16string BuildNodeXPath(MSXML6StoreSTL* pStore, bool bValuePredicate, bool bDependsOnValuePredicate,
                              bool bTypePredicate, bool bIDPredicate) {
    StorePositionGuard position(pStore);
    std::u16string strPath;
    bool bFirstStep = true;
    std::u16string strName;
    while (pStore->GetContextName(strName) && strName != u"#document") {
        std::u16string strStep = strName;
        std::u16string strValue;
        if (bValuePredicate && bFirstStep && strName == u"Value" && pStore->GetText(strValue) &&
            !strValue.empty()) {
            strStep += u"[.=\"" + strValue + u"\"]";
        }
        if (bIDPredicate && pStore->GetAttribute(u"ID", strValue)) {
            strStep += u"[@ID=\"" + strValue + u"\"]";
        }
        if (bTypePredicate && pStore->GetAttribute(u"Type", strValue)) {
            strStep += u"[@Type=\"" + strValue + u"\"]";
        }
        if (bFirstStep && bDependsOnValuePredicate) {
            strStep += pStore->GetAttribute(u"DependsOnValue", strValue)
                           ? u"[@DependsOnValue=\"" + strValue + u"\"]"
                           : std::u16string(u"[not(@DependsOnValue)]");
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
    if (!position.Saved() || !pStore->SelectNode(strXPath.c_str()) || !pStore->GoFirstChild()) {
        return 0;
    }
    int iCount = 0;
    std::u16string strName;
    do {
        if (pszName == nullptr || (pStore->GetContextName(strName) && strName == pszName)) {
            ++iCount;
        }
    } while (pStore->GoNextSibling());
    return iCount;
}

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
    return RangeLimits{AttributeNumber(pStore, u"Minimum"), AttributeNumber(pStore, u"Maximum")};
}

bool SetRangeValueClamped(MSXML6StoreSTL* pStore, long long llValue) {
    llValue = ReadRangeLimits(pStore).Clamp(llValue);
    const std::u16string strText = [&] {
        const std::string narrow = std::to_string(llValue);
        return std::u16string(narrow.begin(), narrow.end());
    }();
    return pStore->SetText(strText.c_str());
}
