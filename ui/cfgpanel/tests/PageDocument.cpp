// PageDocument: a group's current value, attributes and texts set, nodes removed and added, and the
// edited document's XML; and SensorPath.
#include "PageDocument.h"

#include <gtest/gtest.h>

#include "ui/cfgpanel/module/SettingsStoreRoutines.h"

namespace cfgpanel_tests {

// Loads a settings document into one XML store and lets a test chain edits on it before reading
// the result back as text. The store has a current node, so each edit returns to the root before
// it selects and does not depend on where the last one stopped. Edits hand back the object itself
// and record failures without ending the test, so a chain runs on after a failed step.
PageDocument::PageDocument(const std::u16string& strDocument) {
    EXPECT_TRUE(m_Store.LoadXML(strDocument.c_str()));
}

PageDocument& PageDocument::Current(const std::u16string& strGroupXPath, const std::u16string& strValue) {
    m_Store.GoRoot();
    // The value becomes an XPath predicate: group //A/Enum/Value with value 300 selects
    // //A/Enum/Value[.="300"]. The value must hold no double quote, since that would end the
    // literal early.
    EXPECT_TRUE(SelectEnumValue(&m_Store, strGroupXPath, strGroupXPath + u"[.=\"" + strValue + u"\"]"))
        << std::string(strGroupXPath.begin(), strGroupXPath.end());
    return *this;
}

PageDocument& PageDocument::Attribute(const std::u16string& strXPath, const std::u16string& strName,
                                      const std::u16string& strValue) {
    m_Store.GoRoot();
    if (!m_Store.SelectNode(strXPath.c_str())) {
        ADD_FAILURE() << "nothing at " << std::string(strXPath.begin(), strXPath.end());
        return *this;
    }
    // SelectNode already stands on the first match, so the body runs before the first move. With
    // three matches it runs three times, and the third GoNextMatch ends the loop.
    do {
        m_Store.SetAttribute(strName.c_str(), strValue.c_str());
    } while (m_Store.GoNextMatch());
    return *this;
}

PageDocument& PageDocument::Text(const std::u16string& strXPath, const std::u16string& strText) {
    m_Store.GoRoot();
    EXPECT_TRUE(SetNodesText(&m_Store, strXPath, strText)) << std::string(strXPath.begin(), strXPath.end());
    return *this;
}

PageDocument& PageDocument::Remove(const std::u16string& strXPath) {
    m_Store.GoRoot();
    // The loop below ends quietly when nothing matches, so this check is what turns a path without
    // a match into a failure.
    EXPECT_TRUE(m_Store.SelectNode(strXPath.c_str())) << std::string(strXPath.begin(), strXPath.end());
    // One at a time: a removal moves the store to the parent, so the next match is sought anew.
    while (m_Store.GoRoot() && m_Store.SelectNode(strXPath.c_str()) && m_Store.RemoveNode()) {
    }
    return *this;
}

PageDocument& PageDocument::RemoveAttribute(const std::u16string& strXPath, const std::u16string& strName) {
    m_Store.GoRoot();
    if (!m_Store.SelectNode(strXPath.c_str())) {
        ADD_FAILURE() << "nothing at " << std::string(strXPath.begin(), strXPath.end());
        return *this;
    }
    // The matched nodes stay in the document here, so one walk over the matches is enough. The
    // removal's result is not checked: a match that lacks the attribute is no failure.
    do {
        m_Store.RemoveAttribute(strName.c_str());
    } while (m_Store.GoNextMatch());
    return *this;
}

PageDocument& PageDocument::Add(const std::u16string& strParentXPath, const std::u16string& strName,
                                std::initializer_list<std::pair<std::u16string, std::u16string>> attributes) {
    m_Store.GoRoot();
    if (!m_Store.SelectNode(strParentXPath.c_str()) || !m_Store.AddElement(strName.c_str())) {
        ADD_FAILURE() << "no place at " << std::string(strParentXPath.begin(), strParentXPath.end());
        return *this;
    }
    // SetAttribute works on the current node, so this must follow AddElement directly, while the
    // store stands on the new element.
    for (const auto& [strAttribute, strValue] : attributes) {
        m_Store.SetAttribute(strAttribute.c_str(), strValue.c_str());
    }
    return *this;
}

std::u16string PageDocument::Xml() {
    std::u16string strXml;
    EXPECT_TRUE(m_Store.GetDocumentXML(strXml));
    return strXml;
}

std::u16string SensorPath(std::u16string_view type) {
    return settings_paths::SensorItem(type);
}

} // namespace cfgpanel_tests
