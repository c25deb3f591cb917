// A node's text and setting it, the names and types of every kind of node, the attributes of the
// current element, serialising nodes with the namespaces they use, and saving to a Windows path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "XmlTestSupport.h"
#include "platform/core/prefix.h"
#include "platform/text/unicode.h"

namespace {

using namespace xml_test;
using platform::xml::XmlNodeType;

// The tests parse a literal with Load, reach nodes through Root or Select, and compare what the
// handles return with literal strings and result codes, so a change in spacing or escaping makes
// them fail. Handles refer to nodes of the tree itself, so an edit made through one shows when
// another is serialised. The save test goes on to compare the bytes on disk under the prefix.
// kMixed serves the first two tests and puts blanks around and between its pieces of content.
const char16_t kMixed[] = u"<a v=\" 1 \"> x <!-- c --> <b>y</b><![CDATA[ z ]]> <?pi data?></a>";

// The blank between the comment and b must not survive as a node: " x ", "y" and " z " join to " x
// y z " and trim to "x y z", while a kept blank would give two spaces after x. Likewise
// text()[last()] is the CDATA section only because the blank after it is gone.
TEST(XmlText, IsDescendantTextAndCDataWithoutCommentsTrimmed) {
    const XmlDocument document = Load(kMixed);
    const struct {
        const char16_t* path;
        const char16_t* text;
    } cases[] = {
        {u"/a", u"x y z"},
        {u"/", u"x y z"},
        {u"/a/b", u"y"},
        {u"/a/text()[1]", u"x"},
        {u"/a/comment()", u"c"},
        {u"/a/text()[last()]", u"z"}, // the CDATA section
        {u"/a/processing-instruction()", u"data"},
        {u"/a/@v", u"1"},
    };
    for (const auto& c : cases) {
        const XmlNode node = Select(document.AsNode(), c.path);
        ASSERT_TRUE(node) << platform::Utf16ToUtf8(c.path);
        EXPECT_EQ(TextOf(node), c.text) << platform::Utf16ToUtf8(c.path);
    }
    // GetText on the attribute node trims to "1", while GetAttribute hands back the same value
    // with its spaces.
    std::u16string value;
    EXPECT_EQ(Root(document).GetAttribute(u"v", value), S_OK);
    EXPECT_EQ(value, u" 1 ");
}

TEST(XmlText, SetTextReplacesTheChildrenWithOneTextNode) {
    XmlDocument document = Load(kMixed);
    XmlNode root = Root(document);
    // Taken before the text is set, so that the handle outlives the element's place in the tree.
    const XmlNode b = Select(root, u"b");

    ASSERT_EQ(root.SetText(u"new < & text"), S_OK);
    EXPECT_EQ(XmlOf(root), u"<a v=\" 1 \">new &lt; &amp; text</a>");
    XmlNode only;
    ASSERT_EQ(root.GetFirstChild(only), S_OK);
    EXPECT_EQ(only.NodeType(), XmlNodeType::Text);
    XmlNode next;
    EXPECT_EQ(only.GetNextSibling(next), S_FALSE);
    // The element that was replaced lives on, out of the tree.
    EXPECT_EQ(TextOf(b), u"y");
    XmlNode parent;
    EXPECT_EQ(b.GetParentNode(parent), S_FALSE);

    // Empty text leaves no child at all, hence the self-closed tag; the attribute stays through
    // both calls.
    ASSERT_EQ(root.SetText(u""), S_OK);
    EXPECT_EQ(XmlOf(root), u"<a v=\" 1 \"/>");
    // The document node takes no text.
    EXPECT_EQ(document.AsNode().SetText(u"x"), E_FAIL);
}

// The cases edit one document in turn, so each expected string contains the edits before it and
// their order matters. The same input is escaped in the attribute and the text but written as it
// is in the comment, and the new text stays separate from the CDATA section beside it.
TEST(XmlText, SetTextOnOtherKindsOfNodes) {
    const XmlDocument document = Load(u"<a v=\"1\"><!--c-->t<![CDATA[d]]></a>");
    const struct {
        const char16_t* path;
        const char16_t* xml;
    } cases[] = {
        {u"/a/@v", u"<a v=\"a&amp;b &lt;\"><!--c-->t<![CDATA[d]]></a>"},
        {u"/a/comment()", u"<a v=\"a&amp;b &lt;\"><!--a&b <-->t<![CDATA[d]]></a>"},
        {u"/a/text()[1]", u"<a v=\"a&amp;b &lt;\"><!--a&b <-->a&amp;b &lt;<![CDATA[d]]></a>"},
    };
    for (const auto& c : cases) {
        XmlNode node = Select(document.AsNode(), c.path);
        ASSERT_EQ(node.SetText(u"a&b <"), S_OK) << platform::Utf16ToUtf8(c.path);
        EXPECT_EQ(XmlOf(Root(document)), c.xml) << platform::Utf16ToUtf8(c.path);
    }
}

TEST(XmlNames, NamesAndTypesOfEveryKindOfNode) {
    const XmlDocument document =
        Load(u"<p:a xmlns:p=\"urn:p\" q=\"1\"><!--c--><![CDATA[d]]>t<?pi x?><e/></p:a>");
    EXPECT_EQ(NameOf(document.AsNode()), u"#document");
    EXPECT_EQ(document.AsNode().NodeType(), XmlNodeType::Document);
    // The star stands in for p:a, since a path with a prefix gives no node set here.
    EXPECT_EQ(NameOf(Select(document.AsNode(), u"/*/@q")), u"q");
    EXPECT_EQ(Select(document.AsNode(), u"/*/@q").NodeType(), XmlNodeType::Attribute);

    // In document order, because the loop below walks the siblings alongside this table.
    const struct {
        const char16_t* name;
        XmlNodeType type;
    } expected[] = {
        {u"#comment", XmlNodeType::Comment}, {u"#cdata-section", XmlNodeType::CDataSection},
        {u"#text", XmlNodeType::Text},       {u"pi", XmlNodeType::ProcessingInstruction},
        {u"e", XmlNodeType::Element},
    };
    const XmlNode root = Root(document);
    EXPECT_EQ(NameOf(root), u"p:a");
    XmlNode node;
    ASSERT_EQ(root.GetFirstChild(node), S_OK);
    for (const auto& e : expected) {
        ASSERT_TRUE(node);
        EXPECT_EQ(NameOf(node), e.name);
        EXPECT_EQ(node.NodeType(), e.type);
        // Declared anew each turn so that it starts empty: the step past e then leaves node empty,
        // which the check after the loop relies on.
        XmlNode next;
        node.GetNextSibling(next);
        node = next;
    }
    EXPECT_FALSE(node);
    EXPECT_EQ(XmlNode().NodeType(), XmlNodeType::Invalid);
    std::u16string name;
    EXPECT_EQ(XmlNode().GetNodeName(name), E_POINTER);
}

TEST(XmlAttributes, GetSetAndRemoveOnTheCurrentElement) {
    XmlDocument document = Load(u"<a x=\"1\">t</a>");
    XmlNode root = Root(document);
    // A marker value, to show that a missing attribute leaves the out value alone.
    std::u16string value = u"unchanged";
    EXPECT_EQ(root.GetAttribute(u"missing", value), S_FALSE);
    EXPECT_EQ(value, u"unchanged");

    // Values go in and come out unescaped; the entities appear only in the markup.
    EXPECT_EQ(root.SetAttribute(u"x", u"2 & \"3\""), S_OK);
    EXPECT_EQ(root.SetAttribute(u"y", u""), S_OK);
    EXPECT_EQ(XmlOf(root), u"<a x=\"2 &amp; &quot;3&quot;\" y=\"\">t</a>");
    EXPECT_EQ(root.GetAttribute(u"x", value), S_OK);
    EXPECT_EQ(value, u"2 & \"3\"");

    EXPECT_EQ(root.RemoveAttribute(u"x"), S_OK);
    // Removing an attribute that is already gone still succeeds.
    EXPECT_EQ(root.RemoveAttribute(u"x"), S_OK);
    EXPECT_EQ(XmlOf(root), u"<a y=\"\">t</a>");

    // Refused in turn: an empty name, a slash, a leading digit, the namespace declaration itself
    // and a prefix with no declaration in scope.
    for (const char16_t* bad : {u"", u"a/b", u"1a", u"xmlns", u"undeclared:x"}) {
        EXPECT_EQ(root.SetAttribute(bad, u"v"), E_INVALIDARG) << platform::Utf16ToUtf8(bad);
    }
    // On a node that is not an element, setting is an error but reading just finds nothing.
    XmlNode text = Select(root, u"text()");
    EXPECT_EQ(text.SetAttribute(u"x", u"1"), E_NOINTERFACE);
    EXPECT_EQ(text.GetAttribute(u"x", value), S_FALSE);
    EXPECT_EQ(document.AsNode().SetAttribute(u"x", u"1"), E_NOINTERFACE);
}

TEST(XmlSerialise, NodesAndTheRootWithoutDeclaration) {
    const XmlDocument document =
        Load(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a x=\"1 &amp; 2\"><b>\u00e9 &lt;</b></a>");
    EXPECT_EQ(XmlOf(Root(document)), u"<a x=\"1 &amp; 2\"><b>\u00e9 &lt;</b></a>");
    EXPECT_EQ(XmlOf(Select(document.AsNode(), u"/a/@x")), u"x=\"1 &amp; 2\"");
    EXPECT_EQ(XmlOf(Select(document.AsNode(), u"/a/b/text()")), u"\u00e9 &lt;");
    // Only the document's markup ends with a line break, and it is CR LF; the root's has none.
    EXPECT_EQ(XmlOf(document.AsNode()), u"<a x=\"1 &amp; 2\"><b>\u00e9 &lt;</b></a>\r\n");
}

TEST(XmlSerialise, AnInnerNodeCarriesTheNamespacesItUses) {
    const XmlDocument document =
        Load(u"<a xmlns=\"urn:d\" xmlns:p=\"urn:p\" xmlns:q=\"urn:q\"><p:b><c/></p:b></a>");
    // p is used by the node itself and the default namespace by c inside it, so both declarations
    // must come along; q is declared on the outer element but unused, so it must not.
    const std::u16string xml = XmlOf(Select(document.AsNode(), u"/*/*"));
    EXPECT_NE(xml.find(u"xmlns:p=\"urn:p\""), std::u16string::npos);
    EXPECT_NE(xml.find(u"xmlns=\"urn:d\""), std::u16string::npos);
    EXPECT_EQ(xml.find(u"urn:q"), std::u16string::npos);
    const XmlDocument reparsed = Load(xml);
    EXPECT_EQ(NameOf(Root(reparsed)), u"p:b");
}

TEST(XmlSave, WritesUtf8WithDeclarationToAWindowsPath) {
    std::filesystem::create_directories(platform::PrefixFolder() + "/drive_c/Out");
    const XmlDocument document = Load(u"<a><b>\u00e9</b></a>");
    // The folder was made as Out and is addressed as out: the path lookup has to ignore case, as
    // the load of saved.xml below does for the file name.
    ASSERT_EQ(document.Save(u"C:\\out\\Saved.xml"), S_OK);

    // Opened in binary by its host path, so the line feeds and the two bytes C3 A9 for the
    // accented letter are compared as stored.
    std::ifstream file(platform::PrefixFolder() + "/drive_c/Out/Saved.xml", std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    EXPECT_EQ(bytes.str(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a><b>\xc3\xa9</b></a>\n");

    XmlDocument reloaded;
    ASSERT_EQ(XmlDocument::Create(reloaded), S_OK);
    ASSERT_EQ(reloaded.Load(u"C:\\Out\\saved.xml"), S_OK);
    EXPECT_EQ(XmlOf(Root(reloaded)), u"<a><b>\u00e9</b></a>");

    // A missing folder is a failure and is not created on the way.
    EXPECT_TRUE(FAILED(document.Save(u"C:\\NoSuchFolder\\Saved.xml")));
}

} // namespace
