// Qualified names: checking them, finding attributes by them, making elements and attributes.
#pragma once

#include <libxml/tree.h>

#include <string>

#include "platform/winapi/errors.h"

namespace platform::xml::detail {

struct QualifiedName {
    std::string prefix; // empty without prefix
    std::string localName;
};

// False when the text is not a qualified XML name.
bool ParseQualifiedName(const std::string& text, QualifiedName& name);

// The attribute whose qualified name (prefix:local, or local) is name.
xmlAttr* FindAttribute(xmlNode* element, const std::string& name);

// A new attribute on the element. A prefix must be declared in scope; xmlns declarations are not
// attributes here and are refused (E_INVALIDARG), as are names that are not XML names and a name
// that another prefix of the same namespace already gives an attribute. E_FAIL when the element
// already carries as many attributes as a document may give one element.
HRESULT AddAttribute(xmlNode* element, const std::string& name, const std::string& value);

// A new unlinked element of the document, in the namespace when one is given. E_INVALIDARG for a
// name that is not an XML name, the prefixes xml and xmlns and their namespaces, and a namespace
// URI that is no URI reference or holds "<" or "&".
HRESULT MakeElement(xmlDoc* document, const std::string& name, const std::string& namespaceUri,
                    xmlNode*& element);

} // namespace platform::xml::detail
