// A collection of compiled XML Schemas, one per target namespace, held by a shared handle.
//
// A schema is compiled from a document alone: include and redefine are refused, and the location
// of an import is ignored, so compiling never reads another file or the network.
#pragma once

#include <memory>
#include <string_view>

#include "platform/msxml6/xml_parse_error.h"
#include "platform/winapi/errors.h"
#include "platform/winapi/types.h"

namespace platform::xml {

namespace detail {
class SchemaCacheState;
}

class XmlDocument;

class XmlSchemaCache {
public:
    XmlSchemaCache() = default;

    static HRESULT Create(XmlSchemaCache& cache);

    explicit operator bool() const { return m_state != nullptr; }

    // Compiles the schema document under its target namespace, which must equal namespaceUri (the
    // empty text for a schema without target namespace); replaces an earlier schema of that
    // namespace. On failure (E_FAIL) error tells why and the cache is unchanged.
    HRESULT Add(std::u16string_view namespaceUri, const XmlDocument& schema, XmlParseError& error);
    LONG Length() const;

private:
    friend class XmlDocument;
    std::shared_ptr<detail::SchemaCacheState> m_state;
};

} // namespace platform::xml
