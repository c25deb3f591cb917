// A saved position of an XML store: what SavePosition hands out and RestorePosition takes back.
#pragma once

#include "platform/msxml6/xml_node.h"
#include "platform/msxml6/xml_node_list.h"

// Each handle is a reference of its own, so the saved nodes stay valid while the record lives,
// also when they have been removed from their document meanwhile. The caller owns the record and
// gives it back to FreePosition.
struct XmlStorePosition {
    platform::xml::XmlNode currentNode;
    platform::xml::XmlNode contextNode;
    platform::xml::XmlNodeList selection;
};
