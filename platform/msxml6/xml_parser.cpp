// The libxml2 parse behind every load: SAX hooks that refuse crowded elements, a DTD where none is allowed
// and references past the entity budget, and never read an external subset.
#include "platform/msxml6/xml_parser.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/msxml6/attribute_scan.h"
#include "platform/msxml6/entity_budget.h"
#include "platform/msxml6/error_collector.h"
#include "platform/msxml6/libxml2_init.h"
#include "platform/msxml6/xml_limits.h"
#include "platform/msxml6/xml_strings.h"
#include "platform/text/unicode.h"

namespace platform::xml::detail {
namespace {

// Never XML_PARSE_NOENT (substitutes entities, external ones included), XML_PARSE_DTDLOAD,
// XML_PARSE_DTDATTR or XML_PARSE_DTDVALID (load the external subset), XML_PARSE_XINCLUDE or
// XML_PARSE_HUGE (lifts the parser's size and depth limits).
constexpr int kParseFlags = XML_PARSE_NONET;

// What one ParseXml call shares with its SAX hooks, which reach it through the context's _private
// pointer. The hooks record errors, charge the budget and set refused while libxml2 runs; ParseXml
// reads the result once the parser returns, and strips blank text only from a document that
// passed.
struct ParserState {
    explicit ParserState(const ParseOptions& parseOptions) : options(parseOptions) {}

    ParseOptions options;
    ErrorCollector errors;
    EntityBudget budget{kEntityExpansionLimitBytes};
    // Set by Refuse and not cleared again. ParseXml then fails whatever the parser returns, and
    // the entity hooks stop charging the budget.
    bool refused = false;
};

struct ContextDeleter {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

// Frees the whole tree when ParseXml leaves early; on success release() passes the tree to the
// caller instead.
struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

// Callbacks get the parser context as their data, also the contexts that libxml2 makes for
// parsing an entity's content, which inherit _private.
xmlParserCtxt* ContextOf(void* data) {
    return static_cast<xmlParserCtxt*>(data);
}

// Null when there is no context or no state on it; the hooks then fall back to libxml2's default
// handling.
ParserState* StateOf(void* data) {
    xmlParserCtxt* context = ContextOf(data);
    return context != nullptr ? static_cast<ParserState*>(context->_private) : nullptr;
}

// Stopping the parser does not unwind the callback that is running, so a hook must itself return
// right after this call, without building the element or handing out the entity.
void Refuse(void* data, ParserState& state, std::u16string_view reason) {
    state.refused = true;
    state.errors.Record(E_FAIL, xmlSAX2GetLineNumber(data), reason);
    xmlStopParser(ContextOf(data));
}

// Shared by the scan ahead of the parse and by OnStartElement, so both refusals read the same.
std::u16string CrowdedElementReason() {
    return u"An element has more than " + Utf8ToUtf16(std::to_string(kMaxAttributesPerElement)) +
           u" attributes.";
}

// Sees the elements that the scan ahead of the parser cannot: those an entity's text makes.
void OnStartElement(void* data, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                    int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                    const xmlChar** attributes) {
    ParserState* state = StateOf(data);
    // libxml2 reports namespace declarations apart from attributes, but both count towards the
    // limit: 3 declarations and 5 attributes make 8. Attributes defaulted from a DTD are already
    // within attributeCount and must not be added again.
    const auto declared = static_cast<std::size_t>(namespaceCount) + static_cast<std::size_t>(attributeCount);
    if (state != nullptr && declared > kMaxAttributesPerElement) {
        Refuse(data, *state, CrowdedElementReason());
        return;
    }
    xmlSAX2StartElementNs(data, localName, prefix, uri, namespaceCount, namespaces, attributeCount,
                          defaultedCount, attributes);
}

void OnError(void* data, xmlError* error) {
    if (ParserState* state = StateOf(data)) {
        state->errors.Record(error);
    }
}

// libxml2 calls this once it has read the name and identifiers of a DOCTYPE, before the
// declarations in brackets, so a prohibited DTD is refused before any entity is declared, even one
// without an internal subset.
void OnInternalSubset(void* data, const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId) {
    ParserState* state = StateOf(data);
    if (state != nullptr && state->options.prohibitDtd) {
        Refuse(data, *state, u"DTD is prohibited.");
        return;
    }
    xmlSAX2InternalSubset(data, name, externalId, systemId);
}

xmlEntity* OnGetEntity(void* data, const xmlChar* name) {
    xmlEntity* entity = xmlSAX2GetEntity(data, name);
    ParserState* state = StateOf(data);
    // Predefined entities such as the ampersand and external ones pass without a charge; only
    // internal general entities bring text from the document itself.
    if (state == nullptr || entity == nullptr || entity->etype != XML_INTERNAL_GENERAL_ENTITY) {
        return entity;
    }
    if (state->refused) {
        return nullptr;
    }
    // Asked at each lookup, not once per entity, so ten references to one entity make ten calls.
    if (state->budget.ChargeReference(ContextOf(data)->myDoc, entity)) {
        return entity;
    }
    Refuse(data, *state, u"Entity references expand to more text than a document may hold.");
    return nullptr;
}

xmlEntity* OnGetParameterEntity(void* data, const xmlChar* name) {
    xmlEntity* entity = xmlSAX2GetParameterEntity(data, name);
    ParserState* state = StateOf(data);
    // Unlike in OnGetEntity, the entity's type is not tested: external parameter entities are
    // charged as well.
    if (state == nullptr || entity == nullptr) {
        return entity;
    }
    if (state->refused) {
        return nullptr;
    }
    if (state->budget.ChargeParameterReference(entity)) {
        return entity;
    }
    Refuse(data, *state, u"Entity references expand to more text than a document may hold.");
    return nullptr;
}

// Must run before the parse starts. The context has its own handler table, so the changes touch
// this parse only, and entries not replaced here keep building the tree as libxml2 does by
// default.
void InstallHandlers(xmlParserCtxt* context, ParserState* state) {
    context->_private = state;
    // libxml2 sets these three again from the parse options, so kParseFlags has to agree with
    // them.
    context->loadsubset = 0;
    context->validate = 0;
    context->replaceEntities = 0;
    xmlSAXHandler* sax = context->sax;
    sax->serror = OnError;
    sax->internalSubset = OnInternalSubset;
    sax->externalSubset = nullptr; // an external DTD is never read
    sax->getEntity = OnGetEntity;
    sax->getParameterEntity = OnGetParameterEntity;
    sax->startElementNs = OnStartElement;
}

// The element's own xml:space wins over the inherited setting; an empty or unknown value counts as
// absent. With "preserve" on an element and "default" on its child, the child and what lies below
// it give false. The namespace is compared too, so a plain attribute named space has no effect.
bool HasPreserveSpace(const xmlNode* element, bool inherited) {
    for (const xmlAttr* attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
        if (attribute->ns == nullptr || !xmlStrEqual(attribute->ns->href, XML_XML_NAMESPACE) ||
            !xmlStrEqual(attribute->name, BAD_CAST "space")) {
            continue;
        }
        const xmlNode* value = attribute->children;
        if (value == nullptr || value->content == nullptr) {
            return inherited;
        }
        if (xmlStrEqual(value->content, BAD_CAST "preserve")) {
            return true;
        }
        if (xmlStrEqual(value->content, BAD_CAST "default")) {
            return false;
        }
    }
    return inherited;
}

// The Windows DOM drops whitespace-only text nodes unless xml:space="preserve" is in force. Runs
// before any handle exists, so the nodes can be freed at once.
void DropBlankText(xmlDoc* document) {
    // An explicit stack in place of recursion, so deep nesting does not use up the call stack. The
    // preserve value is already resolved for the element and governs its direct children, which
    // makes the order of visits irrelevant.
    struct Pending {
        xmlNode* element;
        bool preserve;
    };
    std::vector<Pending> stack;
    for (xmlNode* child = document->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            stack.push_back({child, HasPreserveSpace(child, false)});
        }
    }
    while (!stack.empty()) {
        const Pending item = stack.back();
        stack.pop_back();
        xmlNode* child = item.element->children;
        while (child != nullptr) {
            // Read before the child may be freed below.
            xmlNode* next = child->next;
            if (child->type == XML_ELEMENT_NODE) {
                stack.push_back({child, HasPreserveSpace(child, item.preserve)});
            } else if (child->type == XML_TEXT_NODE && !item.preserve && IsXmlSpaceOnly(child->content)) {
                // xmlFreeNode does not unlink; without this step the parent and siblings would
                // still point to freed memory.
                xmlUnlinkNode(child);
                xmlFreeNode(child);
            }
            child = next;
        }
    }
}

} // namespace

ParseOutcome ParseFailure(HRESULT code, std::u16string_view reason) {
    ParseOutcome outcome;
    outcome.error.errorCode = code;
    outcome.error.reason = std::u16string(reason);
    return outcome;
}

ParseOutcome ParseXml(std::string_view bytes, const ParseOptions& options) {
    EnsureLibxml2Initialised();
    // xmlCtxtReadMemory takes its size as an int; this check keeps the cast below from
    // overflowing.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return ParseFailure(E_OUTOFMEMORY, u"The document is too large.");
    }
    // libxml2 gathers all attributes of a start tag before it calls OnStartElement, so a crowded
    // tag in the input is caught here, before the parser spends work on it, and with its own line
    // and column.
    if (const auto crowded = FindCrowdedStartTag(bytes, options.inputIsUtf8, kMaxAttributesPerElement)) {
        ParseOutcome outcome = ParseFailure(E_FAIL, CrowdedElementReason());
        outcome.error.line = crowded->line;
        outcome.error.linePos = crowded->column;
        return outcome;
    }
    std::unique_ptr<xmlParserCtxt, ContextDeleter> context(xmlNewParserCtxt());
    if (context == nullptr) {
        return ParseFailure(E_OUTOFMEMORY, u"Out of memory.");
    }
    ParserState state(options);
    InstallHandlers(context.get(), &state);
    const int flags = kParseFlags | (options.inputIsUtf8 ? XML_PARSE_IGNORE_ENC : 0);
    // A non-null pointer also for empty input, which then fails as an empty document.
    const char* data = bytes.empty() ? "" : bytes.data();
    std::unique_ptr<xmlDoc, DocumentDeleter> document(
        xmlCtxtReadMemory(context.get(), data, static_cast<int>(bytes.size()), nullptr,
                          options.inputIsUtf8 ? "UTF-8" : nullptr, flags));
    // Each test is needed: an undeclared prefix, for example, clears only nsWellFormed, and
    // libxml2 still returns a document.
    const bool failed =
        document == nullptr || state.refused || !context->wellFormed || !context->nsWellFormed;
    if (failed) {
        // A recorded error carries the reason and position; the general text serves only when
        // nothing was recorded.
        if (state.errors.HasError()) {
            ParseOutcome outcome;
            outcome.error = state.errors.Error();
            return outcome;
        }
        return ParseFailure(E_FAIL, u"The document could not be parsed.");
    }
    DropBlankText(document.get());
    ParseOutcome outcome;
    outcome.document = document.release();
    return outcome;
}

} // namespace platform::xml::detail
