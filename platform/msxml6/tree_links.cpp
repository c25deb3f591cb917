// The pointer rewiring that links a last child and puts one node in another's place.
#include "platform/msxml6/tree_links.h"

namespace platform::xml::detail {

// Both functions keep the sibling chain and the parent's children and last pointers in agreement,
// so a walk from either end meets the same nodes.
void LinkLastChild(xmlNode* parent, xmlNode* child) {
    child->parent = parent;
    child->next = nullptr;
    child->prev = parent->last;
    if (parent->last != nullptr) {
        parent->last->next = child;
    } else {
        parent->children = child;
    }
    parent->last = child;
}

// With no sibling on a side, node was the parent's first or last child and that pointer moves
// instead; a node without a parent has none to move.
void ReplaceLinks(xmlNode* node, xmlNode* replacement) {
    xmlNode* parent = node->parent;
    replacement->parent = parent;
    replacement->prev = node->prev;
    replacement->next = node->next;
    if (node->prev != nullptr) {
        node->prev->next = replacement;
    } else if (parent != nullptr) {
        parent->children = replacement;
    }
    if (node->next != nullptr) {
        node->next->prev = replacement;
    } else if (parent != nullptr) {
        parent->last = replacement;
    }
    // Cleared last, because the neighbours are reached through these links.
    node->parent = nullptr;
    node->prev = nullptr;
    node->next = nullptr;
}

} // namespace platform::xml::detail
