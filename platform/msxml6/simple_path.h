// Location paths of plain child steps ("/Result/Format/Pixels", "Address/Page") answered by walking
// the tree, without libxml2's XPath machinery: the store reads a chunk's metadata field by field,
// and compiling nothing and allocating nothing makes such a lookup several times cheaper.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace platform::xml::detail {

// False when the path is not of that form or the context is one it does not start from; the
// caller then asks libxml2. Otherwise true, with the elements the path selects as XPath 1.0 would
// (elements of those names in no namespace, in document order, only nodes the DOM shows), at
// most limit of them.
bool SelectBySimplePath(xmlNode* context, std::u16string_view path, std::size_t limit,
                        std::vector<xmlNode*>& nodes);

} // namespace platform::xml::detail
