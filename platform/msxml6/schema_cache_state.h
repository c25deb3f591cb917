// The compiled schemas of a schema cache, one per target namespace, and validation against them.
#pragma once

#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <string>
#include <vector>

#include "platform/msxml6/xml_parse_error.h"

namespace platform::xml::detail {

class SchemaCacheState {
public:
    SchemaCacheState() = default;
    ~SchemaCacheState();

    SchemaCacheState(const SchemaCacheState&) = delete;
    SchemaCacheState& operator=(const SchemaCacheState&) = delete;

    // namespaceUri is UTF-8. The schema document is copied; the cache keeps its own copy.
    HRESULT Add(const std::string& namespaceUri, const xmlDoc* schemaDocument, XmlParseError& error);
    std::size_t Size() const { return m_entries.size(); }

    // S_OK valid, S_FALSE invalid, E_FAIL when validation could not run; error filled unless S_OK.
    HRESULT Validate(xmlDoc* document, XmlParseError& error) const;

private:
    struct Entry {
        std::string namespaceUri;
        xmlDoc* document; // the compiled schema may point into it
        xmlSchema* schema;
    };

    const Entry* Find(const std::string& namespaceUri) const;
    static void Free(Entry& entry);

    std::vector<Entry> m_entries;
};

} // namespace platform::xml::detail
