// XmlNodeList: length, items by index and the shared cursor.
#include "platform/msxml6/xml_node_list.h"

#include <utility>

namespace platform::xml {

// Holds the result of a selection in one State, which lookups by index only read and NextNode
// advances through. Without a State, Length gives 0 while Item and NextNode fail with E_POINTER.
XmlNodeList::XmlNodeList(std::vector<XmlNode> nodes) : m_state(std::make_shared<State>()) {
    m_state->nodes = std::move(nodes);
}

LONG XmlNodeList::Length() const {
    if (m_state == nullptr) {
        return 0;
    }
    return static_cast<LONG>(m_state->nodes.size());
}

HRESULT XmlNodeList::Item(LONG index, XmlNode& node) const {
    if (m_state == nullptr) {
        return E_POINTER;
    }
    // With three nodes, 0 to 2 are found; -1 and 3 give S_FALSE and leave node unchanged.
    if (index < 0 || static_cast<std::size_t>(index) >= m_state->nodes.size()) {
        return S_FALSE;
    }
    node = m_state->nodes[static_cast<std::size_t>(index)];
    return S_OK;
}

HRESULT XmlNodeList::NextNode(XmlNode& node) {
    if (m_state == nullptr) {
        return E_POINTER;
    }
    if (m_state->next >= m_state->nodes.size()) {
        return S_FALSE;
    }
    // The cursor stops at the size, so calls past the end keep giving S_FALSE until Reset.
    node = m_state->nodes[m_state->next++];
    return S_OK;
}

void XmlNodeList::Reset() {
    if (m_state != nullptr) {
        m_state->next = 0;
    }
}

} // namespace platform::xml
