// XmlSchemaCache: creation, adding a schema for a namespace, and the count of schemas held.
#include "platform/msxml6/xml_schema_cache.h"

#include <memory>
#include <string>

#include "platform/msxml6/document_state.h"
#include "platform/msxml6/libxml2_init.h"
#include "platform/msxml6/schema_cache_state.h"
#include "platform/msxml6/xml_document.h"
#include "platform/msxml6/xml_strings.h"

namespace platform::xml {

// Guards the state behind a schema cache handle: Add checks and converts its arguments before that
// state compiles the schema. Create must come first, or Add fails with E_POINTER and Length gives
// 0. Calling Create on a handle already in use gives it a new, empty state, while copies made
// earlier keep the old one.
HRESULT XmlSchemaCache::Create(XmlSchemaCache& cache) {
    detail::EnsureLibxml2Initialised();
    cache.m_state = std::make_shared<detail::SchemaCacheState>();
    return S_OK;
}

HRESULT XmlSchemaCache::Add(std::u16string_view namespaceUri, const XmlDocument& schema,
                            XmlParseError& error) {
    // Leaves error untouched, unlike the two refusals below, which fill it in.
    if (m_state == nullptr) {
        return E_POINTER;
    }
    if (schema.m_state == nullptr) {
        error = XmlParseError{E_INVALIDARG, 0, 0, u"No schema document."};
        return E_INVALIDARG;
    }
    std::string utf8Uri;
    if (FAILED(detail::ToXmlChars(namespaceUri, utf8Uri))) {
        error = XmlParseError{E_INVALIDARG, 0, 0, u"The namespace URI is not well-formed UTF-16."};
        return E_INVALIDARG;
    }
    return m_state->Add(utf8Uri, schema.m_state->Document(), error);
}

LONG XmlSchemaCache::Length() const {
    return m_state != nullptr ? static_cast<LONG>(m_state->Size()) : 0;
}

} // namespace platform::xml
