// The text of a node gathered in document order, through entity references, without recursion.
#include "platform/msxml6/node_text.h"

#include <vector>

namespace platform::xml::detail {
namespace {

// Entities nest only as deep as their declarations allow, and the parser refuses loops; this is
// a guard for trees it did not check.
constexpr int kMaxEntityNesting = 64;

struct Pending {
    const xmlNode* node;
    int entityNesting;
};

const xmlNode* EntityOf(const xmlNode* reference) {
    const xmlNode* entity = reference->children;
    if (entity == nullptr || entity->type != XML_ENTITY_DECL) {
        return nullptr;
    }
    return entity;
}

// Children go on the stack last first, so that they come off in document order.
void PushChildren(std::vector<Pending>& stack, const xmlNode* parent, int entityNesting) {
    for (const xmlNode* child = parent->last; child != nullptr; child = child->prev) {
        stack.push_back({child, entityNesting});
    }
}

void PushContent(std::vector<Pending>& stack, const xmlNode* node, int entityNesting) {
    if (node->type != XML_ENTITY_REF_NODE) {
        PushChildren(stack, node, entityNesting);
        return;
    }
    const xmlNode* entity = EntityOf(node);
    if (entity != nullptr && entityNesting < kMaxEntityNesting) {
        PushChildren(stack, entity, entityNesting + 1);
    }
}

void AppendContent(std::string& out, const xmlNode* node) {
    if (node->content != nullptr) {
        out += reinterpret_cast<const char*>(node->content);
    }
}

// The content of the node's text and CDATA children when no child holds content of its own (an
// element or an entity reference); false, with nothing appended, otherwise.
bool AppendFlatText(std::string& out, const xmlNode* node) {
    if (node->type != XML_ELEMENT_NODE && node->type != XML_DOCUMENT_NODE) {
        return false;
    }
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE || child->type == XML_ENTITY_REF_NODE) {
            return false;
        }
    }
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            AppendContent(out, child);
        }
    }
    return true;
}

} // namespace

std::string CollectText(const xmlNode* node) {
    std::string text;
    switch (node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        AppendContent(text, node);
        return text;
    default:
        break;
    }
    // Most elements hold just text: their children's content in order, with no walk to keep.
    if (AppendFlatText(text, node)) {
        return text;
    }
    std::vector<Pending> stack;
    PushContent(stack, node, 0);
    while (!stack.empty()) {
        const Pending item = stack.back();
        stack.pop_back();
        switch (item.node->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            AppendContent(text, item.node);
            break;
        case XML_ELEMENT_NODE:
        case XML_ENTITY_REF_NODE:
            PushContent(stack, item.node, item.entityNesting);
            break;
        default:
            break;
        }
    }
    return text;
}

} // namespace platform::xml::detail
