// The two supported documents loaded once each, and the readers of their nodes, names, texts and attributes.
#include "SupportedDocuments.h"

#include <map>

#include "lld/settings/model/XmlResources.h"
#include "platform/msxml6/xml_node_list.h"
#include "platform/text/unicode.h"

namespace settings_documents_tests {

using platform::xml::XmlNode;
using platform::xml::XmlNodeList;
using platform::xml::XmlNodeType;

// Loads a document on the first request and returns the same object afterwards. The reference
// stays valid while others are loaded, because a std::map does not move its entries.
const SupportedDocument& Document(int id) {
    static std::map<int, SupportedDocument> documents;
    auto found = documents.find(id);
    if (found != documents.end()) {
        return found->second;
    }
    // The entry exists before loading starts, so a failed load is remembered too: later calls
    // return the same empty text without trying again.
    SupportedDocument& document = documents[id];
    document.id = id;
    CComBSTR text;
    if (LoadXmlResource(nullptr, text, static_cast<UINT>(id)) && text.m_str != nullptr) {
        // Copies by length, so the text outlives the CComBSTR, which frees its string at the end
        // of the function.
        document.text.assign(text.m_str, text.Length());
    }
    if (platform::xml::XmlDocument::Create(document.dom) == S_OK) {
        document.dom.LoadXml(document.text);
    }
    return document;
}

std::u16string Wide(std::string_view text) {
    return platform::Utf8ToUtf16(text);
}

std::string Narrow(std::u16string_view text) {
    return platform::Utf16ToUtf8(text);
}

// An empty result means either that nothing matched or that the query failed. Nodes that cannot be
// fetched are left out, so the count may be below the list's length.
std::vector<XmlNode> Select(const XmlNode& from, std::string_view path) {
    std::vector<XmlNode> nodes;
    XmlNodeList list;
    if (from.SelectNodes(Wide(path), list) != S_OK) {
        return nodes;
    }
    for (LONG i = 0; i < list.Length(); ++i) {
        XmlNode node;
        if (list.Item(i, node) == S_OK) {
            nodes.push_back(node);
        }
    }
    return nodes;
}

std::u16string TextOf(const XmlNode& node) {
    std::u16string text;
    node.GetText(text);
    return text;
}

std::optional<std::u16string> AttributeOf(const XmlNode& node, std::u16string_view name) {
    std::u16string value;
    // A missing attribute gives nullopt and an empty one an empty string, so a test can tell them
    // apart.
    if (node.GetAttribute(name, value) != S_OK) {
        return std::nullopt;
    }
    return value;
}

std::string NameOf(const XmlNode& node) {
    std::u16string name;
    node.GetNodeName(name);
    return Narrow(name);
}

std::vector<std::string> AttributesOf(const XmlNode& node) {
    std::vector<std::string> attributes;
    // The XPath @* selects the attributes of the node itself, giving entries such as Type=ADF.
    for (const XmlNode& attribute : Select(node, "@*")) {
        attributes.push_back(NameOf(attribute) + "=" + Narrow(TextOf(attribute)));
    }
    return attributes;
}

std::vector<std::string> ChildElementNames(const XmlNode& node) {
    std::vector<std::string> names;
    XmlNode child;
    HRESULT hr = node.GetFirstChild(child);
    while (hr == S_OK) {
        if (child.NodeType() == XmlNodeType::Element) {
            names.push_back(NameOf(child));
        }
        // A fresh node receives the sibling, so child is not overwritten while it is being asked.
        // A result other than S_OK ends the loop.
        XmlNode next;
        hr = child.GetNextSibling(next);
        child = next;
    }
    return names;
}

std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    // Empty text gives no parts, not one empty part. Otherwise empty parts are kept: splitting
    // "a,,b" at the comma gives three, and "a," gives two.
    if (text.empty()) {
        return parts;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

} // namespace settings_documents_tests
