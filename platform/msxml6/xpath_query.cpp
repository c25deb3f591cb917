// XPath evaluation: a context per thread, compiled expressions cached per thread, and the node sets they
// select.
#include "platform/msxml6/xpath_query.h"

#include <libxml/xpath.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/msxml6/dom_view.h"
#include "platform/msxml6/simple_path.h"
#include "platform/msxml6/xml_strings.h"

namespace platform::xml::detail {
namespace {

struct ContextDeleter {
    void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};

struct CompiledDeleter {
    void operator()(xmlXPathCompExpr* compiled) const { xmlXPathFreeCompExpr(compiled); }
};

struct ObjectDeleter {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};

// Errors of a bad path become the E_FAIL result; nothing is printed.
void IgnoreError(void*, xmlError*) {}

// Making an evaluation context registers every XPath function in fresh hash tables, which costs more
// than evaluating a short path; each thread keeps one and points it at the query's document and
// node. Nothing registers namespaces, variables or functions in it, so no query leaves anything
// behind for the next but its error, which is reset.
xmlXPathContext* ThreadContext(xmlNode* context) {
    thread_local std::unique_ptr<xmlXPathContext, ContextDeleter> t_xpath;
    if (t_xpath == nullptr) {
        t_xpath.reset(xmlXPathNewContext(context->doc));
        if (t_xpath == nullptr) {
            return nullptr;
        }
        t_xpath->error = IgnoreError;
        t_xpath->userData = nullptr;
    }
    xmlXPathContext* xpath = t_xpath.get();
    xmlResetError(&xpath->lastError);
    xpath->doc = context->doc;
    xpath->node = context;
    xpath->contextSize = -1;
    xpath->proximityPosition = -1;
    return xpath;
}

// Compiling a path costs more than evaluating it on a small document, and callers ask the same few
// paths again and again (a chunk's metadata is read field by field). Each thread keeps the paths it
// compiled, at most this many: a full cache is emptied and fills again.
constexpr std::size_t kMaxCompiledPaths = 256;

using CompiledPath = std::unique_ptr<xmlXPathCompExpr, CompiledDeleter>;

// The compiled form of the expression, made with the thread's context so that errors are ignored as
// in evaluation; null for a path that does not compile (not kept, so it fails the same each time).
xmlXPathCompExpr* CompiledExpression(xmlXPathContext* xpath, const std::string& expression) {
    thread_local std::unordered_map<std::string, CompiledPath> t_compiled;
    if (const auto found = t_compiled.find(expression); found != t_compiled.end()) {
        return found->second.get();
    }
    CompiledPath compiled(xmlXPathCtxtCompile(xpath, AsXmlChars(expression)));
    if (compiled == nullptr) {
        return nullptr;
    }
    if (t_compiled.size() >= kMaxCompiledPaths) {
        t_compiled.clear();
    }
    return t_compiled.emplace(expression, std::move(compiled)).first->second.get();
}

} // namespace

HRESULT EvaluateXPath(xmlNode* context, std::u16string_view path, std::vector<xmlNode*>& nodes,
                      std::size_t limit) {
    if (SelectBySimplePath(context, path, limit, nodes)) {
        return S_OK;
    }
    xmlXPathContext* xpath = ThreadContext(context);
    if (xpath == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::string expression;
    const HRESULT converted = ToXmlChars(path, expression);
    if (FAILED(converted)) {
        return converted;
    }
    xmlXPathCompExpr* compiled = CompiledExpression(xpath, expression);
    if (compiled == nullptr) {
        return E_FAIL;
    }
    std::unique_ptr<xmlXPathObject, ObjectDeleter> result(xmlXPathCompiledEval(compiled, xpath));
    if (result == nullptr || result->type != XPATH_NODESET) {
        return E_FAIL;
    }
    nodes.clear();
    const xmlNodeSet* set = result->nodesetval;
    if (set == nullptr) {
        return S_OK;
    }
    nodes.reserve(std::min(limit, static_cast<std::size_t>(set->nodeNr)));
    for (int i = 0; i < set->nodeNr && nodes.size() < limit; ++i) {
        xmlNode* node = set->nodeTab[i];
        if (IsExposed(node)) {
            nodes.push_back(node);
        }
    }
    return S_OK;
}

} // namespace platform::xml::detail
