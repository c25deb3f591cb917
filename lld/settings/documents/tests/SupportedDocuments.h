// The two supported-settings documents as the test program carries them (resources 110 and 111,
// loaded the way the driver loads them), and small readers over their DOM.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/msxml6/xml_document.h"
#include "platform/msxml6/xml_node.h"

namespace settings_documents_tests {

struct SupportedDocument {
    int id = 0;
    std::u16string text; // as GetXMLfromResources hands it out
    platform::xml::XmlDocument dom;
};

// Loaded once; a failed load leaves the text empty and the DOM without content.
const SupportedDocument& Document(int id);

std::u16string Wide(std::string_view text);
std::string Narrow(std::u16string_view text);

std::vector<platform::xml::XmlNode> Select(const platform::xml::XmlNode& from, std::string_view path);
std::u16string TextOf(const platform::xml::XmlNode& node);
std::optional<std::u16string> AttributeOf(const platform::xml::XmlNode& node, std::u16string_view name);
// Every attribute of an element, in document order, as "name=value".
std::vector<std::string> AttributesOf(const platform::xml::XmlNode& node);
std::vector<std::string> ChildElementNames(const platform::xml::XmlNode& node);
std::string NameOf(const platform::xml::XmlNode& node);

// Splits "a|b|c" at the bars; an empty text gives no parts.
std::vector<std::string> Split(std::string_view text, char separator = '|');

} // namespace settings_documents_tests
