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
// attributes here and are refused (E_INVALIDARG), as are names that are not XML names.
HRESULT AddAttribute(xmlNode* element, const std::string& name, const std::string& value);

// A new unlinked element of the document, in the namespace when one is given.
HRESULT MakeElement(xmlDoc* document, const std::string& name, const std::string& namespaceUri,
                    xmlNode*& element);

} // namespace platform::xml::detail
