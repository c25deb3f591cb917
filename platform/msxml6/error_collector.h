// Keeps the first error that libxml2 reports through a structured error callback, in place of the
// global error handler, which is never installed.
#pragma once

#include <libxml/xmlerror.h>

#include <string_view>

#include "platform/msxml6/xml_parse_error.h"

namespace platform::xml::detail {

class ErrorCollector {
public:
    // Warnings are not errors and are dropped.
    void Record(const xmlError* error);
    // An error of our own; also only the first one counts.
    void Record(HRESULT code, LONG line, std::u16string_view reason);

    bool HasError() const { return m_hasError; }
    const XmlParseError& Error() const { return m_error; }

    // For xmlSchemaSetParserStructuredErrors and the like: data is the collector.
    static void OnError(void* data, xmlError* error);

private:
    bool m_hasError = false;
    XmlParseError m_error;
};

} // namespace platform::xml::detail
