// The DOM tests' helpers that load a text and read a node's name, text, markup and the node a path
// selects.
#include "XmlTestSupport.h"

#include "platform/text/unicode.h"

namespace xml_test {

XmlDocument Load(std::u16string_view text) {
    XmlDocument document;
    EXPECT_EQ(XmlDocument::Create(document), S_OK);
    EXPECT_EQ(document.LoadXml(text), S_OK) << platform::Utf16ToUtf8(document.ParseError().reason);
    return document;
}

XmlNode Root(const XmlDocument& document) {
    XmlNode root;
    EXPECT_EQ(document.GetDocumentElement(root), S_OK);
    return root;
}

std::u16string NameOf(const XmlNode& node) {
    std::u16string name;
    EXPECT_EQ(node.GetNodeName(name), S_OK);
    return name;
}

std::u16string TextOf(const XmlNode& node) {
    std::u16string text;
    EXPECT_EQ(node.GetText(text), S_OK);
    return text;
}

std::u16string XmlOf(const XmlNode& node) {
    std::u16string xml;
    EXPECT_EQ(node.GetXml(xml), S_OK);
    return xml;
}

XmlNode Select(const XmlNode& from, std::u16string_view path) {
    XmlNode node;
    from.SelectSingleNode(path, node);
    return node;
}

} // namespace xml_test
