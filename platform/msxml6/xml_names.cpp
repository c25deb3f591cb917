#include "platform/msxml6/xml_names.h"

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
    // xmlNewNsProp stores the value as literal text.
    xmlAttr* attribute = xmlNewNsProp(element, ns, AsXmlChars(parsed.localName), AsXmlChars(value));
    return attribute != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT MakeElement(xmlDoc* document, const std::string& name, const std::string& namespaceUri,
                    xmlNode*& element) {
    QualifiedName parsed;
    if (!ParseQualifiedName(name, parsed) || (namespaceUri.empty() && !parsed.prefix.empty())) {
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
