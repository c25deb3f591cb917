// Checking qualified names and namespace URIs, finding and adding attributes by qualified name, and making
// elements and attributes.
#include "platform/msxml6/xml_names.h"

#include <libxml/uri.h>

#include "platform/msxml6/xml_limits.h"
#include "platform/msxml6/xml_strings.h"

namespace platform::xml::detail {
namespace {

bool IsXmlnsName(const QualifiedName& name) {
    return name.prefix == "xmlns" || (name.prefix.empty() && name.localName == "xmlns");
}

bool HasQualifiedName(const xmlAttr* attribute, const std::string& name) {
    const char* local = reinterpret_cast<const char*>(attribute->name);
    const xmlChar* prefix = attribute->ns != nullptr ? attribute->ns->prefix : nullptr;
    if (prefix == nullptr) {
        return name == local;
    }
    const std::string qualified = std::string(reinterpret_cast<const char*>(prefix)) + ":" + local;
    return name == qualified;
}

// Attributes and namespace declarations, as a start tag would carry them.
std::size_t DeclaredAttributes(const xmlNode* element) {
    std::size_t count = 0;
    for (const xmlAttr* attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
        ++count;
    }
    for (const xmlNs* ns = element->nsDef; ns != nullptr; ns = ns->next) {
        ++count;
    }
    return count;
}

// Two prefixes may name one namespace; an attribute of that namespace and local name under
// either prefix is the same attribute to a parser, so a second one would not load again.
bool HasSameExpandedName(const xmlNode* element, const xmlNs* ns, const std::string& localName) {
    for (const xmlAttr* attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
        const bool sameNamespace =
            ns == nullptr ? attribute->ns == nullptr
                          : attribute->ns != nullptr && xmlStrEqual(attribute->ns->href, ns->href);
        if (sameNamespace && localName == reinterpret_cast<const char*>(attribute->name)) {
            return true;
        }
    }
    return false;
}

// What a document could be loaded with again: the parser refuses a namespace that is no URI
// reference, and namespace URIs go out unescaped in their declarations (libxml2 writes them as
// they are), so characters that markup would need escaped there are refused too.
bool IsWritableNamespaceUri(const std::string& uri) {
    if (uri.empty()) {
        return true;
    }
    if (uri.find_first_of("<&") != std::string::npos) {
        return false;
    }
    xmlURI* parsed = xmlParseURI(uri.c_str());
    xmlFreeURI(parsed);
    return parsed != nullptr;
}

// The prefixes xml and xmlns and their namespaces are bound by XML itself; an element declaring
// one of them would not load again.
bool IsReservedForElements(const QualifiedName& name, const std::string& namespaceUri) {
    constexpr const char* kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";
    return name.prefix == "xml" || name.prefix == "xmlns" || namespaceUri == kXmlnsNamespace ||
           xmlStrEqual(AsXmlChars(namespaceUri), XML_XML_NAMESPACE);
}

} // namespace

bool ParseQualifiedName(const std::string& text, QualifiedName& name) {
    if (text.empty() || xmlValidateQName(AsXmlChars(text), 0) != 0) {
        return false;
    }
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
        name = {std::string(), text};
        return true;
    }
    name = {text.substr(0, colon), text.substr(colon + 1)};
    return true;
}

xmlAttr* FindAttribute(xmlNode* element, const std::string& name) {
    for (xmlAttr* attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
        if (HasQualifiedName(attribute, name)) {
            return attribute;
        }
    }
    return nullptr;
}

HRESULT AddAttribute(xmlNode* element, const std::string& name, const std::string& value) {
    QualifiedName parsed;
    if (!ParseQualifiedName(name, parsed) || IsXmlnsName(parsed)) {
        return E_INVALIDARG;
    }
    xmlNs* ns = nullptr;
    if (!parsed.prefix.empty()) {
        ns = xmlSearchNs(element->doc, element, AsXmlChars(parsed.prefix));
        if (ns == nullptr) {
            return E_INVALIDARG;
        }
    }
    if (HasSameExpandedName(element, ns, parsed.localName)) {
        return E_INVALIDARG;
    }
    if (DeclaredAttributes(element) >= kMaxAttributesPerElement) {
        return E_FAIL;
    }
    // xmlNewNsProp stores the value as literal text.
    xmlAttr* attribute = xmlNewNsProp(element, ns, AsXmlChars(parsed.localName), AsXmlChars(value));
    return attribute != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT MakeElement(xmlDoc* document, const std::string& name, const std::string& namespaceUri,
                    xmlNode*& element) {
    QualifiedName parsed;
    if (!ParseQualifiedName(name, parsed) || (namespaceUri.empty() && !parsed.prefix.empty()) ||
        IsReservedForElements(parsed, namespaceUri) || !IsWritableNamespaceUri(namespaceUri)) {
        return E_INVALIDARG;
    }
    xmlNode* made = xmlNewDocNode(document, nullptr, AsXmlChars(parsed.localName), nullptr);
    if (made == nullptr) {
        return E_OUTOFMEMORY;
    }
    if (!namespaceUri.empty()) {
        const xmlChar* prefix = parsed.prefix.empty() ? nullptr : AsXmlChars(parsed.prefix);
        xmlNs* ns = xmlNewNs(made, AsXmlChars(namespaceUri), prefix);
        if (ns == nullptr) {
            xmlFreeNode(made);
            return E_OUTOFMEMORY;
        }
        xmlSetNs(made, ns);
    }
    element = made;
    return S_OK;
}

} // namespace platform::xml::detail
