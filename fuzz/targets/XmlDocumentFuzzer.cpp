// XML text and files through the DOM: the first byte picks how the rest arrives (wide text for
// LoadXml, or bytes in a file for Load, whose encoding their mark or declaration gives) and
// whether a document type declaration is allowed. What loads is serialized, saved and reloaded,
// edited with text from the input itself and selected with a few paths and with its own first
// text as an XPath expression.
#include <cstdint>
#include <string>

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInput.h"
#include "platform/msxml6/xml_document.h"
#include "platform/msxml6/xml_node_list.h"

namespace {

using platform::xml::XmlDocument;
using platform::xml::XmlNode;
using platform::xml::XmlNodeList;

// Every node of the selection: its name, text and markup.
void Walk(const XmlNode& from, std::u16string_view path) {
    XmlNodeList nodes;
    if (from.SelectNodes(path, nodes) != S_OK) {
        return;
    }
    const LONG count = nodes.Length();
    for (LONG i = 0; i < count && i < 64; ++i) {
        XmlNode node;
        if (nodes.Item(i, node) != S_OK) {
            continue;
        }
        std::u16string text;
        node.GetNodeName(text);
        node.GetText(text);
        node.GetXml(text);
    }
}

void Exercise(XmlDocument& document) {
    std::u16string xml;
    document.GetXml(xml);
    const std::u16string saved = fuzz::InputFilePath("saved.xml");
    if (document.Save(saved) == S_OK) {
        XmlDocument reloaded;
        if (XmlDocument::Create(reloaded) == S_OK) {
            reloaded.SetProhibitDtd(document.ProhibitDtd());
            reloaded.Load(saved);
        }
    }

    const XmlNode root = document.AsNode();
    for (const char16_t* path : {u"//*", u"//@*", u"/*/*[last()]", u"//text()", u"//*[@ID]/@ID"}) {
        Walk(root, path);
    }
    XmlNode element;
    if (document.GetDocumentElement(element) != S_OK) {
        return;
    }
    std::u16string text;
    if (element.GetText(text) == S_OK && !text.empty()) {
        Walk(element, text);
        // The element's own text back into an attribute and a new child: what loaded must be
        // writable again.
        element.SetAttribute(u"copy", text);
        XmlNode child;
        if (document.CreateElement(u"child", u"", child) == S_OK && element.AppendChild(child) == S_OK) {
            child.SetText(text);
        }
        document.GetXml(xml);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint8_t mode = input.Byte();
    XmlDocument document;
    if (XmlDocument::Create(document) != S_OK) {
        return 0;
    }
    document.SetProhibitDtd((mode & 2) == 0);
    HRESULT loaded = S_FALSE;
    if ((mode & 1) == 0) {
        loaded = document.LoadXml(input.WideRest());
    } else {
        const std::u16string path = fuzz::WriteInputFile("input.xml", input.Rest());
        loaded = path.empty() ? S_FALSE : document.Load(path);
    }
    if (loaded == S_OK) {
        Exercise(document);
    } else {
        document.ParseError();
    }
    return 0;
}
