// The charge of each entity reference against the document's budget: the expanded size of an entity, its
// nested references counted, saturating rather than wrapping.
#include "platform/msxml6/entity_budget.h"

#include <cstring>
#include <string>

namespace platform::xml::detail {
namespace {

constexpr int kMaxNesting = 64;

// The length of the name of a general entity reference "&name;" at text, else 0 (plain text or a
// character reference). The scan stops at the next '&', so a text full of ampersands costs one
// pass.
std::size_t ReferenceNameLength(const char* text, std::size_t length) {
    if (length < 3 || text[0] != '&' || text[1] == '#') {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const char c = text[i];
        if (c == ';') {
            return i - 1;
        }
        if (c == '&' || c == '<' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            return 0;
        }
    }
    return 0;
}

} // namespace

bool EntityBudget::ChargeReference(xmlDoc* document, xmlEntity* entity) {
    if (entity == nullptr) {
        return m_used <= m_limit;
    }
    return Charge(ExpandedSize(document, entity, 0).bytes);
}

bool EntityBudget::ChargeParameterReference(const xmlEntity* entity) {
    if (entity == nullptr || entity->length < 0) {
        return m_used <= m_limit;
    }
    return Charge(static_cast<std::size_t>(entity->length));
}

bool EntityBudget::Charge(std::size_t bytes) {
    m_used = Saturated(m_used, bytes);
    return m_used <= m_limit;
}

std::size_t EntityBudget::Saturated(std::size_t a, std::size_t b) const {
    const std::size_t cap = m_limit + 1;
    if (a >= cap || b >= cap - a) {
        return cap;
    }
    return a + b;
}

EntityBudget::Size EntityBudget::ExpandedSize(xmlDoc* document, xmlEntity* entity, int nesting) {
    const auto known = m_sizes.find(entity);
    if (known != m_sizes.end()) {
        return {known->second, true};
    }
    // A loop or a chain too deep to be honest counts as over budget.
    if (nesting > kMaxNesting || m_inProgress.count(entity) != 0) {
        return {m_limit + 1, true};
    }
    if (entity->content == nullptr) {
        return {0, true};
    }
    m_inProgress.insert(entity);
    const char* content = reinterpret_cast<const char*>(entity->content);
    const std::size_t length = std::strlen(content);
    Size total{0, true};
    for (std::size_t i = 0; i < length && total.bytes <= m_limit; ++i) {
        const std::size_t nameLength = ReferenceNameLength(content + i, length - i);
        if (nameLength == 0) {
            total.bytes = Saturated(total.bytes, 1);
            continue;
        }
        const Size nested = NestedReferenceSize(document, content + i + 1, nameLength, nesting);
        total.bytes = Saturated(total.bytes, nested.bytes);
        total.complete = total.complete && nested.complete;
        i += nameLength + 1;
    }
    m_inProgress.erase(entity);
    if (total.complete) {
        m_sizes[entity] = total.bytes;
    }
    return total;
}

EntityBudget::Size EntityBudget::NestedReferenceSize(xmlDoc* document, const char* name, std::size_t length,
                                                     int nesting) {
    const std::string nestedName(name, length);
    xmlEntity* nested = document != nullptr
                            ? xmlGetDocEntity(document, reinterpret_cast<const xmlChar*>(nestedName.c_str()))
                            : nullptr;
    if (nested == nullptr) {
        // Declared later, perhaps; not remembered so that a later charge sees the declaration.
        return {length + 2, false};
    }
    if (nested->etype == XML_INTERNAL_PREDEFINED_ENTITY) {
        return {1, true};
    }
    return ExpandedSize(document, nested, nesting + 1);
}

} // namespace platform::xml::detail
