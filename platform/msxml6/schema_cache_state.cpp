// Compiling a schema from its document alone (external references cut), keeping one per target namespace, and
// validating a document against them.
#include "platform/msxml6/schema_cache_state.h"

#include <memory>
#include <utility>

#include "platform/msxml6/error_collector.h"
#include "platform/text/unicode.h"

namespace platform::xml::detail {
namespace {

// Compiles XML Schema documents with libxml2 and validates documents against the schema held for
// their root element's namespace. Add works on a private copy: it cuts external references,
// compares the target namespace, compiles, and only then stores copy and schema together, so a
// refused schema leaves the existing entries as they were. Validate picks one entry by namespace
// and turns libxml2's result into an HRESULT. Both leave the caller's XmlParseError either filled
// or reset when they return.
const xmlChar* const kSchemaNamespace = BAD_CAST "http://www.w3.org/2001/XMLSchema";

// Frees the copied schema document on the early returns of Add, until release hands it to an
// entry.
struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using DocumentPtr = std::unique_ptr<xmlDoc, DocumentDeleter>;

struct ParserContextDeleter {
    void operator()(xmlSchemaParserCtxt* context) const { xmlSchemaFreeParserCtxt(context); }
};

struct ValidContextDeleter {
    void operator()(xmlSchemaValidCtxt* context) const { xmlSchemaFreeValidCtxt(context); }
};

// Returns code unchanged but never stores a success value in error: called with S_FALSE, it
// records E_FAIL in errorCode while the caller still receives S_FALSE.
HRESULT Fail(XmlParseError& error, HRESULT code, std::u16string reason) {
    error = XmlParseError{};
    error.errorCode = FAILED(code) ? code : E_FAIL;
    error.reason = std::move(reason);
    return code;
}

// Compares the namespace URI and not the prefix, so xs:import and xsd:import are both recognised
// when bound to the schema namespace.
bool IsSchemaElement(const xmlNode* node, const char* localName) {
    return node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
           xmlStrEqual(node->ns->href, kSchemaNamespace) && xmlStrEqual(node->name, BAD_CAST localName);
}

// The schema compiler would read the documents that include, redefine and import name. An include
// or redefine cannot be compiled without its document and is refused; an import keeps its
// namespace and loses its location. Works on the cache's own copy.
bool CutExternalReferences(xmlNode* root) {
    // An explicit stack keeps deeply nested schemas from using up the call stack. The visiting
    // order is not document order, which does not matter because each element is judged alone.
    std::vector<xmlNode*> stack{root};
    while (!stack.empty()) {
        xmlNode* node = stack.back();
        stack.pop_back();
        if (IsSchemaElement(node, "include") || IsSchemaElement(node, "redefine")) {
            return false;
        }
        if (IsSchemaElement(node, "import")) {
            xmlUnsetProp(node, BAD_CAST "schemaLocation");
        }
        for (xmlNode* child = node->children; child != nullptr; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) {
                stack.push_back(child);
            }
        }
    }
    return true;
}

std::string TargetNamespaceOf(const xmlNode* root) {
    // libxml2 returns an allocated string here, so it is copied into result before being freed.
    xmlChar* value = xmlGetNoNsProp(root, BAD_CAST "targetNamespace");
    std::string result = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return result;
}

// An element in no namespace gives an empty string, which Validate then looks up like any other
// key.
std::string NamespaceOf(const xmlNode* element) {
    if (element->ns == nullptr || element->ns->href == nullptr) {
        return {};
    }
    return reinterpret_cast<const char*>(element->ns->href);
}

std::u16string Quoted(const std::string& utf8) {
    return u"\"" + Utf8ToUtf16(utf8) + u"\"";
}

} // namespace

// The entries hold raw pointers that the vector does not free, so each one is released by hand;
// this ownership is also why the class cannot be copied.
SchemaCacheState::~SchemaCacheState() {
    for (Entry& entry : m_entries) {
        Free(entry);
    }
}

// The schema goes first because it may still point into the document.
void SchemaCacheState::Free(Entry& entry) {
    xmlSchemaFree(entry.schema);
    xmlFreeDoc(entry.document);
}

// The returned pointer leads into m_entries, so it must not be kept across a later Add, which can
// move or replace entries.
const SchemaCacheState::Entry* SchemaCacheState::Find(const std::string& namespaceUri) const {
    for (const Entry& entry : m_entries) {
        if (entry.namespaceUri == namespaceUri) {
            return &entry;
        }
    }
    return nullptr;
}

HRESULT SchemaCacheState::Add(const std::string& namespaceUri, const xmlDoc* schemaDocument,
                              XmlParseError& error) {
    if (schemaDocument == nullptr || xmlDocGetRootElement(schemaDocument) == nullptr) {
        return Fail(error, E_FAIL, u"The schema document is empty.");
    }
    // The 1 asks for a recursive copy with all content. The cast only satisfies libxml2's
    // signature; the edits below touch the copy, not the caller's document.
    DocumentPtr copy(xmlCopyDoc(const_cast<xmlDoc*>(schemaDocument), 1));
    if (copy == nullptr) {
        return Fail(error, E_OUTOFMEMORY, u"Out of memory.");
    }
    xmlNode* root = xmlDocGetRootElement(copy.get());
    if (!CutExternalReferences(root)) {
        return Fail(error, E_FAIL,
                    u"Schemas that include or redefine other schema documents are not supported.");
    }
    const std::string target = TargetNamespaceOf(root);
    // A schema declaring urn:b but added as urn:a stops here, before any compiling. Validate
    // depends on this match, since it searches by the root element's namespace.
    if (target != namespaceUri) {
        return Fail(error, E_FAIL,
                    u"The schema's target namespace " + Quoted(target) + u" differs from " +
                        Quoted(namespaceUri) + u".");
    }
    ErrorCollector errors;
    std::unique_ptr<xmlSchemaParserCtxt, ParserContextDeleter> parser(xmlSchemaNewDocParserCtxt(copy.get()));
    if (parser == nullptr) {
        return Fail(error, E_OUTOFMEMORY, u"Out of memory.");
    }
    xmlSchemaSetParserStructuredErrors(parser.get(), ErrorCollector::OnError, &errors);
    xmlSchema* schema = xmlSchemaParse(parser.get());
    // The context works on the copy and reports into errors, so it is dropped before the copy
    // passes to an entry.
    parser.reset();
    if (schema == nullptr) {
        if (errors.HasError()) {
            error = errors.Error();
            return E_FAIL;
        }
        return Fail(error, E_FAIL, u"The schema could not be compiled.");
    }
    // From here no smart pointer owns the document or the schema: each path below must either
    // store the entry or free it.
    const Entry entry{namespaceUri, copy.release(), schema};
    // A second Add for the same namespace replaces the entry in place, so Size does not grow and
    // Find never meets duplicates.
    for (Entry& existing : m_entries) {
        if (existing.namespaceUri == namespaceUri) {
            Free(existing);
            existing = entry;
            error = XmlParseError{};
            return S_OK;
        }
    }
    // Growing the vector can throw; the raw pointers would then leak, so they are freed and the
    // exception becomes an HRESULT.
    try {
        m_entries.push_back(entry);
    } catch (...) {
        Entry lost = entry;
        Free(lost);
        return Fail(error, E_OUTOFMEMORY, u"Out of memory.");
    }
    error = XmlParseError{};
    return S_OK;
}

HRESULT SchemaCacheState::Validate(xmlDoc* document, XmlParseError& error) const {
    const xmlNode* root = xmlDocGetRootElement(document);
    if (root == nullptr) {
        return Fail(error, S_FALSE, u"The document has no document element.");
    }
    // Only the root's namespace selects the schema; the namespaces of descendants play no part in
    // the lookup.
    const std::string namespaceUri = NamespaceOf(root);
    const Entry* entry = Find(namespaceUri);
    if (entry == nullptr) {
        return Fail(error, S_FALSE,
                    u"The schema cache holds no schema for the namespace " + Quoted(namespaceUri) + u".");
    }
    std::unique_ptr<xmlSchemaValidCtxt, ValidContextDeleter> validator(xmlSchemaNewValidCtxt(entry->schema));
    if (validator == nullptr) {
        return Fail(error, E_OUTOFMEMORY, u"Out of memory.");
    }
    ErrorCollector errors;
    xmlSchemaSetValidStructuredErrors(validator.get(), ErrorCollector::OnError, &errors);
    const int result = xmlSchemaValidateDoc(validator.get(), document);
    if (result == 0) {
        error = XmlParseError{};
        return S_OK;
    }
    // libxml2 gives a positive number for an invalid document and a negative one for an internal
    // failure, so 1 becomes S_FALSE and -1 becomes E_FAIL.
    const HRESULT code = result > 0 ? S_FALSE : E_FAIL;
    if (errors.HasError()) {
        error = errors.Error();
        return code;
    }
    // Reached when libxml2 failed without an error being collected, so the caller still gets a
    // reason.
    return Fail(error, code, u"The document is not valid.");
}

} // namespace platform::xml::detail
