// XPath 1.0 evaluation from a context node, with no namespace prefixes bound.
#pragma once

#include <libxml/tree.h>

#include <string_view>
#include <vector>

#include "platform/winapi/errors.h"

namespace platform::xml::detail {

// The nodes the path selects, in document order, keeping only nodes the DOM shows. E_FAIL for a
// path that does not parse or gives no node set, E_INVALIDARG for one that is not well-formed
// UTF-16.
HRESULT EvaluateXPath(xmlNode* context, std::u16string_view path, std::vector<xmlNode*>& nodes);

} // namespace platform::xml::detail
