// Parsing a path of plain child steps and answering it by a walk of the tree; any other path is left to
// XPath.
#include "platform/msxml6/simple_path.h"

#include <array>

#include "platform/msxml6/dom_view.h"

namespace platform::xml::detail {
namespace {

// Longer paths go to libxml2; the store's paths have two or three steps.
constexpr std::size_t kMaxSteps = 16;

struct SimplePath {
    bool absolute = false;
    std::size_t stepCount = 0;
    std::array<std::u16string_view, kMaxSteps> steps;
};

bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsNameStart(char16_t c) {
    return IsAsciiLetter(c) || c == u'_';
}

bool IsNameChar(char16_t c) {
    return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

// Names are ASCII NCNames only: anything else (a prefix, a wildcard, white space, a predicate, an
// axis, a function, "." or "..", a name outside ASCII) is left to libxml2, which knows the whole
// grammar.
bool IsPlainName(std::u16string_view name) {
    if (name.empty() || !IsNameStart(name.front())) {
        return false;
    }
    for (const char16_t c : name.substr(1)) {
        if (!IsNameChar(c)) {
            return false;
        }
    }
    return true;
}

// "/" alone, or an optional "/" followed by names separated by single "/".
bool ParseSimplePath(std::u16string_view path, SimplePath& parsed) {
    if (path.starts_with(u'/')) {
        parsed.absolute = true;
        path.remove_prefix(1);
        if (path.empty()) {
            return true;
        }
    }
    while (true) {
        const std::size_t slash = path.find(u'/');
        const std::u16string_view name = path.substr(0, slash);
        if (parsed.stepCount == kMaxSteps || !IsPlainName(name)) {
            return false;
        }
        parsed.steps[parsed.stepCount++] = name;
        if (slash == std::u16string_view::npos) {
            return true;
        }
        path.remove_prefix(slash + 1);
    }
}

// An unprefixed name test matches an element of that name in no namespace: an element in a
// default namespace does not match it.
bool Matches(const xmlNode* node, std::u16string_view name) {
    if (node->type != XML_ELEMENT_NODE || node->ns != nullptr || node->name == nullptr) {
        return false;
    }
    const xmlChar* own = node->name;
    for (const char16_t c : name) {
        if (*own != static_cast<xmlChar>(c)) {
            return false;
        }
        ++own;
    }
    return *own == 0;
}

xmlNode* FirstMatchFrom(xmlNode* node, std::u16string_view name) {
    while (node != nullptr && !Matches(node, name)) {
        node = node->next;
    }
    return node;
}

// libxml2's child axis from these nodes is their list of children; from any other node the caller
// asks libxml2 itself.
bool HasChildAxis(const xmlNode* node) {
    return node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE;
}

} // namespace

bool SelectBySimplePath(xmlNode* context, std::u16string_view path, std::size_t limit,
                        std::vector<xmlNode*>& nodes) {
    SimplePath parsed;
    if (context == nullptr || !ParseSimplePath(path, parsed)) {
        return false;
    }
    // An absolute path starts at the context node's document, as libxml2 evaluates it.
    xmlNode* start = parsed.absolute ? reinterpret_cast<xmlNode*>(context->doc) : context;
    if (start == nullptr || !HasChildAxis(start)) {
        return false;
    }
    nodes.clear();
    if (parsed.stepCount == 0) {
        if (limit != 0 && IsExposed(start)) {
            nodes.push_back(start);
        }
        return true;
    }
    // Depth first, each level's siblings in order: the matches come out in document order. Each
    // level holds the match it stands on; the walk visits every node of the tree at most once.
    std::array<xmlNode*, kMaxSteps> at{};
    const std::size_t last = parsed.stepCount - 1;
    std::size_t depth = 0;
    at[0] = FirstMatchFrom(start->children, parsed.steps[0]);
    while (nodes.size() < limit) {
        xmlNode* node = at[depth];
        if (node == nullptr) {
            if (depth == 0) {
                break;
            }
            --depth;
            at[depth] = FirstMatchFrom(at[depth]->next, parsed.steps[depth]);
            continue;
        }
        if (depth == last) {
            if (IsExposed(node)) {
                nodes.push_back(node);
            }
            at[depth] = FirstMatchFrom(node->next, parsed.steps[depth]);
            continue;
        }
        ++depth;
        at[depth] = FirstMatchFrom(node->children, parsed.steps[depth]);
    }
    return true;
}

} // namespace platform::xml::detail
