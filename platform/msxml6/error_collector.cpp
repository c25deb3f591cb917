// The first error a parse reports, as an HRESULT, a line and a reason.
#include "platform/msxml6/error_collector.h"

#include <string>

#include "platform/msxml6/xml_strings.h"
#include "platform/text/unicode.h"

namespace platform::xml::detail {

// Turns the first libxml2 report of error level or above into an XmlParseError, by way of OnError
// or a direct call, and ignores each later one because both Record overloads test m_hasError.
void ErrorCollector::Record(const xmlError* error) {
    if (error == nullptr || error->level < XML_ERR_ERROR || m_hasError) {
        return;
    }
    const std::string_view message = error->message != nullptr ? error->message : "";
    const std::string reason(TrimXmlSpace(message));
    Record(E_FAIL, error->line, reason.empty() ? u"The document could not be parsed." : Utf8ToUtf16(reason));
    // Set after the call, since the other Record resets linePos to 0; libxml2's parser puts the
    // column in int2.
    m_error.linePos = error->int2;
}

void ErrorCollector::Record(HRESULT code, LONG line, std::u16string_view reason) {
    if (m_hasError) {
        return;
    }
    m_hasError = true;
    m_error.errorCode = code;
    m_error.line = line;
    m_error.linePos = 0;
    m_error.reason = std::u16string(reason);
}

void ErrorCollector::OnError(void* data, xmlError* error) {
    static_cast<ErrorCollector*>(data)->Record(error);
}

} // namespace platform::xml::detail
