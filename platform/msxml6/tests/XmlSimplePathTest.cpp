// Plain child paths are answered by a walk of the tree instead of libxml2's XPath; the walk must
// give exactly libxml2's answer, so every case here is checked against libxml2 itself.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/msxml6/dom_view.h"
#include "platform/msxml6/simple_path.h"
#include "platform/msxml6/xpath_query.h"
#include "platform/text/unicode.h"

namespace {

using platform::xml::detail::EvaluateXPath;
using platform::xml::detail::IsExposed;
using platform::xml::detail::SelectBySimplePath;

const char* const kDocuments[] = {
    // namespaces: prefixed, default, undeclared again
    R"(<r xmlns:p="urn:p"><a/><p:a/><a xmlns="urn:d"><a/><b/></a><a xmlns=""><b/></a><b><a>x</a></b></r>)",
    // mixed content, comments, instructions, CDATA
    R"(<r>text<a>1<!--c--><b>x</b>tail<?pi d?><b><![CDATA[y]]></b></a>more<a><c/><b/></a><!--end--></r>)",
    // repeated names nested in each other
    R"(<a><a><a/><b><a/></b></a><b><a/></b><a><a><a/></a></a></a>)",
    // attributes that look like steps, names with '-', '.', '_' and operator words
    R"(<r a="1"><a-b/><a.b/><_x/><div/><and/><text/><node/><a><b a="2"/></a><é/></r>)",
    // a document type and an entity whose text makes an element
    R"(<!DOCTYPE r [<!ENTITY e "<a>in entity</a>">]><r>&e;<a/><!--c--></r>)",
};

const char16_t* const kPaths[] = {
    u"/",
    u"/r",
    u"/r/a",
    u"r",
    u"a",
    u"a/b",
    u"b",
    u"b/a",
    u"/a/a",
    u"a/a",
    u"a/a/a",
    u"/a/a/a/a",
    u"/r/a/b",
    u"r/a/b/c",
    u"Missing",
    u"/Missing/a",
    u"a-b",
    u"a.b",
    u"_x",
    u"div",
    u"and",
    u"text",
    u"node",
    u"r/div",
    u"/r/and",
    u"a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a",
    u"é",
    // not plain child steps: left to libxml2, listed so that the two are told apart correctly
    u"p:a",
    u"*",
    u"//a",
    u"a[1]",
    u"@a",
    u"a/b/@a",
    u".",
    u"..",
    u"a/",
    u"/r/",
    u"//",
    u"a//b",
    u" a",
    u"a /b",
    u"a/ b",
    u"text()",
    u"1a",
    u"-a",
    u"child::a",
    u"",
    u"a|b",
    u"/r/a[last()]",
};

struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
struct NodeDeleter {
    void operator()(xmlNode* node) const { xmlFreeNode(node); }
};
struct ContextDeleter {
    void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct ObjectDeleter {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};

void NoError(void*, xmlError*) {}

// libxml2's own answer, kept to the nodes the DOM shows; false when it gives no node set.
bool Libxml2Answer(xmlNode* context, const std::u16string& path, std::vector<xmlNode*>& nodes) {
    std::unique_ptr<xmlXPathContext, ContextDeleter> xpath(xmlXPathNewContext(context->doc));
    xpath->node = context;
    xpath->error = NoError;
    const std::string utf8 = platform::Utf16ToUtf8(path);
    std::unique_ptr<xmlXPathObject, ObjectDeleter> result(xmlXPathEval(BAD_CAST utf8.c_str(), xpath.get()));
    if (result == nullptr || result->type != XPATH_NODESET) {
        return false;
    }
    nodes.clear();
    for (int i = 0; result->nodesetval != nullptr && i < result->nodesetval->nodeNr; ++i) {
        if (IsExposed(result->nodesetval->nodeTab[i])) {
            nodes.push_back(result->nodesetval->nodeTab[i]);
        }
    }
    return true;
}

// The document node, every element, and a text and an attribute node when there are some.
std::vector<xmlNode*> Contexts(xmlDoc* document) {
    std::vector<xmlNode*> contexts{reinterpret_cast<xmlNode*>(document)};
    std::vector<xmlNode*> stack{xmlDocGetRootElement(document)};
    bool haveText = false;
    while (!stack.empty()) {
        xmlNode* node = stack.back();
        stack.pop_back();
        if (node->type == XML_TEXT_NODE && !haveText) {
            contexts.push_back(node);
            haveText = true;
        }
        if (node->type != XML_ELEMENT_NODE) {
            continue;
        }
        contexts.push_back(node);
        if (node->properties != nullptr) {
            contexts.push_back(reinterpret_cast<xmlNode*>(node->properties));
        }
        for (xmlNode* child = node->last; child != nullptr; child = child->prev) {
            stack.push_back(child);
        }
    }
    return contexts;
}

TEST(XmlSimplePath, GivesLibxml2sAnswerFromEveryContext) {
    for (const char* text : kDocuments) {
        std::unique_ptr<xmlDoc, DocumentDeleter> document(
            xmlReadMemory(text, static_cast<int>(strlen(text)), nullptr, "UTF-8", XML_PARSE_NONET));
        ASSERT_NE(document, nullptr) << text;
        // A subtree outside the tree: an absolute path from it still starts at its document.
        std::unique_ptr<xmlNode, NodeDeleter> detached(
            xmlNewDocNode(document.get(), nullptr, BAD_CAST "a", nullptr));
        xmlNewChild(detached.get(), nullptr, BAD_CAST "b", nullptr);
        std::vector<xmlNode*> contexts = Contexts(document.get());
        contexts.push_back(detached.get());
        for (xmlNode* context : contexts) {
            for (const char16_t* path : kPaths) {
                const std::string label =
                    std::string(text) + " from " + std::to_string(static_cast<int>(context->type)) + " " +
                    reinterpret_cast<const char*>(context->name ? context->name : BAD_CAST "") + ": " +
                    platform::Utf16ToUtf8(path);
                std::vector<xmlNode*> expected;
                const bool selects = Libxml2Answer(context, path, expected);
                std::vector<xmlNode*> all;
                std::vector<xmlNode*> first;
                const HRESULT hrAll = EvaluateXPath(context, path, all);
                const HRESULT hrFirst = EvaluateXPath(context, path, first, 1);
                if (!selects) {
                    EXPECT_EQ(hrAll, E_FAIL) << label;
                    EXPECT_EQ(hrFirst, E_FAIL) << label;
                    continue;
                }
                ASSERT_EQ(hrAll, S_OK) << label;
                ASSERT_EQ(hrFirst, S_OK) << label;
                EXPECT_EQ(all, expected) << label;
                expected.resize(std::min<std::size_t>(expected.size(), 1));
                EXPECT_EQ(first, expected) << label;
            }
        }
    }
}

// The walk must really take the plain paths (else the comparison above proves nothing) and must
// leave every other path alone.
TEST(XmlSimplePath, TakesOnlyPlainChildSteps) {
    const char text[] = "<r>t<a/></r>";
    std::unique_ptr<xmlDoc, DocumentDeleter> document(
        xmlReadMemory(text, static_cast<int>(strlen(text)), nullptr, "UTF-8", XML_PARSE_NONET));
    xmlNode* root = xmlDocGetRootElement(document.get());
    const struct {
        xmlNode* context;
        const char16_t* path;
        bool taken;
    } cases[] = {
        {root, u"/", true},
        {root, u"/r/a", true},
        {root, u"a", true},
        {root, u"a/b/c", true},
        {reinterpret_cast<xmlNode*>(document.get()), u"r", true},
        {root, u"a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a", true}, // sixteen steps
        {root, u"a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a", false},
        {root->children, u"a", false}, // relative from a text node
        {root->children, u"/r", true}, // absolute from anywhere
        {root, u"é", false},
        {root, u"a\u00A0", false},
    };
    for (const char16_t* path : {u"p:a", u"*", u"//a", u"a[1]", u"@a", u".", u"..", u"a/", u"//", u" a",
                                 u"a /b", u"text()", u"1a", u"-a", u"child::a", u"", u"a|b"}) {
        std::vector<xmlNode*> nodes;
        EXPECT_FALSE(SelectBySimplePath(root, path, 10, nodes)) << platform::Utf16ToUtf8(path);
    }
    for (const auto& c : cases) {
        std::vector<xmlNode*> nodes;
        EXPECT_EQ(SelectBySimplePath(c.context, c.path, 10, nodes), c.taken) << platform::Utf16ToUtf8(c.path);
    }
}

} // namespace
