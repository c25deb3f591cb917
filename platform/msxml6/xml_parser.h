// Parsing as the Windows DOM loads: whitespace-only text dropped, a DTD refused unless allowed,
// nothing fetched from outside the input, entity expansion bounded. The only place that runs the
// libxml2 parser.
#pragma once

#include <libxml/tree.h>

#include <string_view>

#include "platform/msxml6/xml_parse_error.h"

namespace platform::xml::detail {

struct ParseOptions {
    bool prohibitDtd = true;
    // Text that is already UTF-8 (converted from the DOM's wide text): a declared encoding is
    // ignored. Otherwise the bytes' own byte-order mark or declaration decides.
    bool inputIsUtf8 = false;
};

struct ParseOutcome {
    xmlDoc* document = nullptr; // owned by the caller; null on failure
    XmlParseError error;
};

ParseOutcome ParseXml(std::string_view bytes, const ParseOptions& options);

// An outcome without document that fails with the code and reason, at no position.
ParseOutcome ParseFailure(HRESULT code, std::u16string_view reason);

} // namespace platform::xml::detail
