// Small helpers shared by the DOM tests: load a text, read a node's name, text and markup, and
// place files on the prefix's drive C.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/msxml6/xml_document.h"
#include "platform/msxml6/xml_node.h"
#include "platform/msxml6/xml_node_list.h"
#include "testing/platform/TestFiles.h"

namespace xml_test {

using platform::xml::XmlDocument;
using platform::xml::XmlNode;
using platform::xml::XmlNodeList;

// A new document holding the parsed text; fails the test when it does not parse.
XmlDocument Load(std::u16string_view text);
XmlNode Root(const XmlDocument& document);

std::u16string NameOf(const XmlNode& node);
std::u16string TextOf(const XmlNode& node);
std::u16string XmlOf(const XmlNode& node);
// The first node the path selects from the node; an empty handle when none.
XmlNode Select(const XmlNode& from, std::u16string_view path);

using test_files::WriteDriveCFile;

} // namespace xml_test
