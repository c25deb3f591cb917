// Bounds how much text the entity references of one document may stand for. libxml2 keeps
// references unexpanded in the tree (entities are never substituted at load) but expands them
// while it parses attribute values and whenever a node's text is read, and its own amplification
// check does not catch one large entity referenced many times. Every reference the parser
// resolves is charged with the entity's full expansion; the load fails once the budget is spent.
#pragma once

#include <libxml/entities.h>
#include <libxml/tree.h>

#include <cstddef>
#include <unordered_map>
#include <unordered_set>

namespace platform::xml::detail {

class EntityBudget {
public:
    explicit EntityBudget(std::size_t limitBytes) : m_limit(limitBytes) {}

    // False once the references charged so far stand for more than the limit.
    bool ChargeReference(xmlDoc* document, xmlEntity* entity);
    bool ChargeParameterReference(const xmlEntity* entity);

private:
    struct Size {
        std::size_t bytes;
        bool complete; // every nested reference was resolved
    };

    Size ExpandedSize(xmlDoc* document, xmlEntity* entity, int nesting);
    Size NestedReferenceSize(xmlDoc* document, const char* name, std::size_t length, int nesting);
    bool Charge(std::size_t bytes);
    std::size_t Saturated(std::size_t a, std::size_t b) const;

    std::unordered_map<const xmlEntity*, std::size_t> m_sizes;
    std::unordered_set<const xmlEntity*> m_inProgress;
    std::size_t m_limit;
    std::size_t m_used = 0;
};

} // namespace platform::xml::detail
