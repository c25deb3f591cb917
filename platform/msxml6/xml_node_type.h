// Node types of the XML DOM, numbered as the DOM numbers them.
#pragma once

namespace platform::xml {

enum class XmlNodeType {
    Invalid = 0, // a handle that names no node
    Element = 1,
    Attribute = 2,
    Text = 3,
    CDataSection = 4,
    EntityReference = 5,
    ProcessingInstruction = 7,
    Comment = 8,
    Document = 9,
};

} // namespace platform::xml
