// The result of an XPath selection: a snapshot of the matching nodes, in document order, with a
// cursor. Copies of a list share the nodes and the cursor, as references to one DOM list do. The
// nodes stay valid while the list holds them, also when they are removed from their tree.
#pragma once

#include <memory>
#include <vector>

#include "platform/msxml6/xml_node.h"
#include "platform/winapi/errors.h"
#include "platform/winapi/types.h"

namespace platform::xml {

class XmlNodeList {
public:
    XmlNodeList() = default;

    explicit operator bool() const { return m_state != nullptr; }

    LONG Length() const;
    HRESULT Item(LONG index, XmlNode& node) const;
    // The node at the cursor, which then moves on; S_FALSE after the last one.
    HRESULT NextNode(XmlNode& node);
    void Reset();

private:
    friend class XmlNode;
    struct State {
        std::vector<XmlNode> nodes;
        std::size_t next = 0;
    };
    explicit XmlNodeList(std::vector<XmlNode> nodes);

    std::shared_ptr<State> m_state;
};

} // namespace platform::xml
