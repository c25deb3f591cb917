// What one document may ask of the parser and of the DOM, so that hostile text fails quickly.
#pragma once

#include <cstddef>

namespace platform::xml::detail {

// The budget of text that a document's entity references may stand for.
constexpr std::size_t kEntityExpansionLimitBytes = 1024 * 1024;

// The most attributes one element may carry, namespace declarations included. libxml2 checks the
// attributes of a start tag against each other pair by pair and appends each to the end of a
// list, so an element with a hundred thousand of them takes minutes to load; the settings
// documents use a handful.
constexpr std::size_t kMaxAttributesPerElement = 1000;

} // namespace platform::xml::detail
