// Nodes taken out of their tree stay valid while anything holds them. Run under AddressSanitizer,
// these also show that nothing is freed early and nothing leaks.
#include <gtest/gtest.h>
#include <libxml/globals.h>
#include <libxml/tree.h>

#include <vector>

#include "XmlTestSupport.h"

namespace {

using namespace xml_test;

const char16_t kModules[] =
    u"<r><s ModuleID=\"1\"><t ModuleID=\"2\"><u ModuleID=\"3\">deep</u></t></s><v ModuleID=\"4\"/><w/></r>";

// What the settings engine does: select, then remove each match and go on to the next one, also
// when an earlier removal already took the later matches out of the tree.
TEST(XmlLifetime, RemovingMatchesWhileWalkingTheSelection) {
    XmlDocument document = Load(kModules);
    XmlNodeList matches;
    ASSERT_EQ(Root(document).SelectNodes(u"/.//*[@ModuleID]", matches), S_OK);
    ASSERT_EQ(matches.Length(), 4);

    std::vector<std::u16string> removed;
    XmlNode node;
    while (matches.NextNode(node) == S_OK) {
        XmlNode parent;
        ASSERT_EQ(node.GetParentNode(parent), S_OK);
        ASSERT_EQ(parent.RemoveChild(node), S_OK);
        removed.push_back(NameOf(node));
    }
    EXPECT_EQ(removed, (std::vector<std::u16string>{u"s", u"t", u"u", u"v"}));
    EXPECT_EQ(XmlOf(Root(document)), u"<r><w/></r>");

    // Every match is still readable through the list.
    matches.Reset();
    ASSERT_EQ(matches.NextNode(node), S_OK);
    EXPECT_EQ(XmlOf(node), u"<s ModuleID=\"1\"/>");
    XmlNode u;
    ASSERT_EQ(matches.Item(2, u), S_OK);
    EXPECT_EQ(TextOf(u), u"deep");
    XmlNode parent;
    EXPECT_EQ(u.GetParentNode(parent), S_FALSE);
}

TEST(XmlLifetime, ARemovedSubtreeOutlivesTheDocumentHandleAndTheSelection) {
    XmlNode held;
    XmlNode inner;
    {
        XmlDocument document = Load(kModules);
        XmlNodeList matches;
        ASSERT_EQ(document.AsNode().SelectNodes(u"//t", matches), S_OK);
        ASSERT_EQ(matches.Item(0, held), S_OK);
        inner = Select(held, u"u");
        XmlNode parent;
        ASSERT_EQ(held.GetParentNode(parent), S_OK);
        ASSERT_EQ(parent.RemoveChild(held), S_OK);
    }
    EXPECT_EQ(XmlOf(held), u"<t ModuleID=\"2\"><u ModuleID=\"3\">deep</u></t>");
    held = XmlNode(); // the subtree's top goes; the inner node keeps the subtree
    XmlNode parent;
    ASSERT_EQ(inner.GetParentNode(parent), S_OK);
    EXPECT_EQ(NameOf(parent), u"t");
    EXPECT_EQ(XmlOf(Root(inner.OwnerDocument())), u"<r><s ModuleID=\"1\"/><v ModuleID=\"4\"/><w/></r>");
}

TEST(XmlLifetime, ReplacedChildrenAndRemovedAttributesStayValid) {
    XmlDocument document = Load(u"<a v=\"1\"><b>x</b><c/></a>");
    XmlNode root = Root(document);
    const XmlNode b = Select(root, u"b");
    const XmlNode attribute = Select(root, u"@v");
    ASSERT_EQ(root.SetText(u"t"), S_OK);
    ASSERT_EQ(root.RemoveAttribute(u"v"), S_OK);
    EXPECT_EQ(XmlOf(root), u"<a>t</a>");
    EXPECT_EQ(TextOf(b), u"x");
    EXPECT_EQ(TextOf(attribute), u"1");
}

TEST(XmlLifetime, ReloadingKeepsNodesOfTheOldContentValid) {
    XmlDocument document = Load(u"<old><kept>1</kept></old>");
    const XmlNode kept = Select(Root(document), u"kept");
    ASSERT_EQ(document.LoadXml(u"<new/>"), S_OK);
    EXPECT_EQ(TextOf(kept), u"1");

    // The old node now belongs to no tree of the document: inserting it brings in a copy.
    XmlNode appended;
    ASSERT_EQ(Root(document).AppendChild(kept, &appended), S_OK);
    EXPECT_FALSE(appended == kept);
    EXPECT_EQ(XmlOf(Root(document)), u"<new><kept>1</kept></new>");
    EXPECT_EQ(document.LoadXml(u"<bad"), S_FALSE);
    EXPECT_EQ(TextOf(appended), u"1");
}

TEST(XmlLifetime, MovedAndReinsertedNodesBelongToTheTreeAgain) {
    XmlDocument document = Load(u"<a><b><c/></b><d/></a>");
    XmlNode root = Root(document);
    XmlNode b = Select(root, u"b");
    ASSERT_EQ(root.RemoveChild(b), S_OK);
    XmlNode d = Select(root, u"d");
    ASSERT_EQ(d.AppendChild(b), S_OK);
    EXPECT_EQ(XmlOf(root), u"<a><d><b><c/></b></d></a>");
    ASSERT_EQ(d.AppendChild(Select(b, u"c")), S_OK); // moved within the tree
    EXPECT_EQ(XmlOf(root), u"<a><d><b/><c/></d></a>");
    XmlNode removed;
    ASSERT_EQ(root.RemoveChild(d, &removed), S_OK);
    EXPECT_TRUE(removed == d);
    EXPECT_EQ(root.RemoveChild(d), E_INVALIDARG);
    EXPECT_EQ(XmlOf(root), u"<a/>");
}

int g_freedGone = 0;

void CountFreedGone(xmlNode* node) {
    if (node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST "gone")) {
        ++g_freedGone;
    }
}

// A long-lived document (the settings engine keeps its own for the life of the driver) must not
// hoard the nodes removed from it: a detached subtree goes when the last handle into it goes.
TEST(XmlLifetime, ADetachedSubtreeIsFreedWhenItsLastHandleGoes) {
    g_freedGone = 0;
    const xmlDeregisterNodeFunc previous = xmlDeregisterNodeDefault(CountFreedGone);
    {
        XmlDocument document = Load(u"<r><gone><gone/></gone><s><gone/></s></r>");
        XmlNode root = Root(document);
        XmlNode outer = Select(root, u"gone");
        XmlNode inner = Select(outer, u"gone");
        ASSERT_EQ(root.RemoveChild(outer), S_OK);
        outer = XmlNode();
        EXPECT_EQ(g_freedGone, 0); // the inner node still holds the subtree
        inner = XmlNode();
        EXPECT_EQ(g_freedGone, 2);

        ASSERT_EQ(Select(root, u"s").SetText(u"t"), S_OK); // nothing holds the replaced child
        EXPECT_EQ(g_freedGone, 3);
    }
    xmlDeregisterNodeDefault(previous);
}

} // namespace
