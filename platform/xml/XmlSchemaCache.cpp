#include "platform/xml/XmlSchemaCache.h"

#include <memory>

#include "platform/unicode.h"
#include "platform/xml/DocumentState.h"
#include "platform/xml/Libxml2Init.h"
#include "platform/xml/SchemaCacheState.h"
#include "platform/xml/XmlDocument.h"

namespace platform::xml {

HRESULT XmlSchemaCache::Create(XmlSchemaCache& cache) {
    detail::EnsureLibxml2Initialised();
    cache.m_state = std::make_shared<detail::SchemaCacheState>();
    return S_OK;
}

HRESULT XmlSchemaCache::Add(std::u16string_view namespaceUri, const XmlDocument& schema,
                            XmlParseError& error) {
    if (m_state == nullptr) {
        return E_POINTER;
    }
    if (schema.m_state == nullptr) {
        error = XmlParseError{E_INVALIDARG, 0, 0, u"No schema document."};
        return E_INVALIDARG;
    }
    return m_state->Add(Utf16ToUtf8(namespaceUri), schema.m_state->Document(), error);
}

LONG XmlSchemaCache::Length() const {
    return m_state != nullptr ? static_cast<LONG>(m_state->Size()) : 0;
}

} // namespace platform::xml
