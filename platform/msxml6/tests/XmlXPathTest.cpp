// XPath: selecting a list and a single node from the given node, paths that give no node set,
// compiled paths kept and asked again, a list cursor shared by copies, and navigation to the
// parent, the first child and the next sibling.
#include <gtest/gtest.h>

#include "XmlTestSupport.h"
#include "platform/text/unicode.h"

namespace {

using namespace xml_test;

const char16_t kScanner[] = uR"(<Scanner>
  <HardwareSettings><FirmwareVersion> 1.2 </FirmwareVersion></HardwareSettings>
  <List><Item Name="A" ID="1">a</Item><Item Name="B">b</Item><Item Name="C" ID="3">c</Item></List>
  <ns:x xmlns:ns="urn:x"/><y xmlns="urn:y"/>
</Scanner>)";

class XmlXPath : public ::testing::Test {
protected:
    XmlDocument document = Load(kScanner);
    XmlNode root = Root(document);
};

TEST_F(XmlXPath, SelectsFromTheGivenNodeAsListAndAsSingleNode) {
    const XmlNode list = Select(root, u"List");
    const XmlNode itemB = Select(list, u"Item[2]");
    const struct {
        const XmlNode* from;
        const char16_t* path;
        LONG count;
        const char16_t* first; // name of the first match
    } cases[] = {
        {&root, u"/.//HardwareSettings/FirmwareVersion", 1, u"FirmwareVersion"},
        {&itemB, u"/.//HardwareSettings/FirmwareVersion", 1, u"FirmwareVersion"},
        {&root, u"List/Item", 3, u"Item"},
        {&list, u"Item[@ID]/@ID", 2, u"ID"},
        {&itemB, u"..", 1, u"List"},
        {&itemB, u"/Scanner/List/Item[3]/text()", 1, u"#text"},
        {&itemB, u"/", 1, u"#document"},
        {&root, u"//Item[.='b']", 1, u"Item"},
        {&root, u"List/Item[@Name=\"A\"]      /..", 1, u"List"},
        {&root, u"*", 4, u"HardwareSettings"},
        {&root, u"y", 0, nullptr}, // in a default namespace: no unprefixed name matches it
        {&root, u"Missing", 0, nullptr},
    };
    for (const auto& c : cases) {
        const std::string label = platform::Utf16ToUtf8(c.path);
        XmlNodeList nodes;
        ASSERT_EQ(c.from->SelectNodes(c.path, nodes), S_OK) << label;
        EXPECT_EQ(nodes.Length(), c.count) << label;
        XmlNode single;
        const HRESULT hr = c.from->SelectSingleNode(c.path, single);
        if (c.first == nullptr) {
            EXPECT_EQ(hr, S_FALSE) << label;
            EXPECT_FALSE(single) << label;
            continue;
        }
        ASSERT_EQ(hr, S_OK) << label;
        EXPECT_EQ(NameOf(single), c.first) << label;
        XmlNode firstOfList;
        ASSERT_EQ(nodes.Item(0, firstOfList), S_OK);
        EXPECT_TRUE(firstOfList == single) << label;
    }
    EXPECT_EQ(TextOf(Select(itemB, u"/.//FirmwareVersion")), u"1.2");
}

TEST_F(XmlXPath, PathsThatGiveNoNodeSetAreErrors) {
    for (const char16_t* path : {u"ns:x", u"List/[", u"count(//Item)", u"", u"Item[@Name='A'"}) {
        XmlNodeList nodes;
        XmlNode node;
        EXPECT_EQ(root.SelectNodes(path, nodes), E_FAIL) << platform::Utf16ToUtf8(path);
        EXPECT_EQ(root.SelectSingleNode(path, node), E_FAIL) << platform::Utf16ToUtf8(path);
        EXPECT_FALSE(nodes);
        EXPECT_FALSE(node);
    }
}

// Paths are compiled once and kept: a path asked again answers for the node and document of the
// new query, also after more distinct paths than are kept have been asked in between.
TEST_F(XmlXPath, PathAskedAgainAnswersForItsOwnQuery) {
    XmlDocument other = Load(u"<Scanner><List><Item>z</Item></List></Scanner>");
    const XmlNode otherRoot = Root(other);
    EXPECT_EQ(TextOf(Select(root, u"List/Item")), u"a");
    EXPECT_EQ(TextOf(Select(otherRoot, u"List/Item")), u"z");
    for (int i = 0; i < 600; ++i) {
        const std::u16string path = u"List/Item[" + platform::Utf8ToUtf16(std::to_string(i % 3 + 1)) + u"][" +
                                    platform::Utf8ToUtf16(std::to_string(i)) + u" >= 0]";
        EXPECT_EQ(TextOf(Select(root, path)), std::u16string(1, char16_t(u'a' + i % 3)));
    }
    EXPECT_EQ(TextOf(Select(otherRoot, u"List/Item")), u"z");
    EXPECT_EQ(TextOf(Select(root, u"List/Item")), u"a");
}

TEST_F(XmlXPath, ListCursorIsSharedByCopies) {
    XmlNodeList items;
    ASSERT_EQ(root.SelectNodes(u"List/Item", items), S_OK);
    XmlNodeList copy = items;
    XmlNode node;
    ASSERT_EQ(items.NextNode(node), S_OK);
    EXPECT_EQ(TextOf(node), u"a");
    ASSERT_EQ(copy.NextNode(node), S_OK);
    EXPECT_EQ(TextOf(node), u"b");
    ASSERT_EQ(items.NextNode(node), S_OK);
    EXPECT_EQ(TextOf(node), u"c");
    EXPECT_EQ(items.NextNode(node), S_FALSE);
    EXPECT_EQ(TextOf(node), u"c"); // unchanged after the end
    items.Reset();
    ASSERT_EQ(copy.NextNode(node), S_OK);
    EXPECT_EQ(TextOf(node), u"a");
    EXPECT_EQ(XmlNodeList().NextNode(node), E_POINTER);
}

TEST_F(XmlXPath, NavigatesParentFirstChildAndNextSibling) {
    XmlNode node;
    ASSERT_EQ(root.GetFirstChild(node), S_OK);
    EXPECT_EQ(NameOf(node), u"HardwareSettings");
    XmlNode next;
    ASSERT_EQ(node.GetNextSibling(next), S_OK);
    EXPECT_EQ(NameOf(next), u"List");
    XmlNode parent;
    ASSERT_EQ(root.GetParentNode(parent), S_OK);
    EXPECT_EQ(NameOf(parent), u"#document");
    XmlNode out = root;
    EXPECT_EQ(parent.GetParentNode(out), S_FALSE);
    EXPECT_EQ(Select(root, u"List/Item/@ID").GetParentNode(out), S_FALSE);
    EXPECT_EQ(Select(root, u"List/Item/@ID").GetFirstChild(out), S_FALSE);
    EXPECT_EQ(Select(root, u"List/Item/text()").GetFirstChild(out), S_FALSE);
    EXPECT_TRUE(out == root); // out value left as it was
}

} // namespace
