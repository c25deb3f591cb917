// XPath 1.0 evaluation from a context node, with no namespace prefixes bound.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/winapi/errors.h"

namespace platform::xml::detail {

// The nodes the path selects, in document order, keeping only nodes the DOM shows, at most limit of
// them (the first ones). E_FAIL for a path that does not parse or gives no node set, E_INVALIDARG
// for one that is not well-formed UTF-16.
HRESULT EvaluateXPath(xmlNode* context, std::u16string_view path, std::vector<xmlNode*>& nodes,
                      std::size_t limit = std::numeric_limits<std::size_t>::max());

} // namespace platform::xml::detail
