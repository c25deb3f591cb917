#include "platform/msxml6/xpath_query.h"

#include <libxml/xpath.h>

#include <memory>
#include <string>

#include "platform/msxml6/dom_view.h"
#include "platform/msxml6/xml_strings.h"

namespace platform::xml::detail {
namespace {

struct ContextDeleter {
    void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};

struct ObjectDeleter {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};

// Errors of a bad path become the E_FAIL result; nothing is printed.
void IgnoreError(void*, xmlError*) {}

} // namespace

HRESULT EvaluateXPath(xmlNode* context, std::u16string_view path, std::vector<xmlNode*>& nodes) {
    std::unique_ptr<xmlXPathContext, ContextDeleter> xpath(xmlXPathNewContext(context->doc));
    if (xpath == nullptr) {
        return E_OUTOFMEMORY;
    }
    xpath->node = context;
    xpath->error = IgnoreError;
    xpath->userData = nullptr;
    std::string expression;
    const HRESULT converted = ToXmlChars(path, expression);
    if (FAILED(converted)) {
        return converted;
    }
    std::unique_ptr<xmlXPathObject, ObjectDeleter> result(
        xmlXPathEvalExpression(AsXmlChars(expression), xpath.get()));
    if (result == nullptr || result->type != XPATH_NODESET) {
        return E_FAIL;
    }
    nodes.clear();
    const xmlNodeSet* set = result->nodesetval;
    if (set == nullptr) {
        return S_OK;
    }
    nodes.reserve(static_cast<std::size_t>(set->nodeNr));
    for (int i = 0; i < set->nodeNr; ++i) {
        xmlNode* node = set->nodeTab[i];
        if (IsExposed(node)) {
            nodes.push_back(node);
        }
    }
    return S_OK;
}

} // namespace platform::xml::detail
