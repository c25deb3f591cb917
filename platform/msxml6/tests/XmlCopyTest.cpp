// Copying nodes between documents: deep copies, shallow and deep imports, a root element replaced by
// another document's copy, insertions that would break the tree, and a document built from nothing.
#include <gtest/gtest.h>

#include "XmlTestSupport.h"
#include "platform/text/unicode.h"

namespace {

using namespace xml_test;

// Exercises cloning, importing, moving and creating nodes, mostly by comparing the serialised tree
// with the expected markup. Steps that later ones rely on use ASSERT_EQ, which ends the test,
// while independent results use EXPECT_EQ. CreatedDocument has to use EXPECT_EQ because a fatal
// assertion cannot sit in a function that returns a value, so a failed Create is recorded and the
// test goes on.
XmlDocument CreatedDocument() {
    XmlDocument document;
    EXPECT_EQ(XmlDocument::Create(document), S_OK);
    return document;
}

// A store appends a deep copy of another store's current node under its own current node.
TEST(XmlCopy, DeepCopyBetweenDocuments) {
    XmlDocument target = Load(u"<t><here/></t>");
    XmlNode here = Select(Root(target), u"here");
    XmlNode appended;
    {
        // The source handle lives only in this block, so the checks after it show that the
        // appended copy does not depend on it.
        XmlDocument source = Load(u"<s><item ID=\"1\"><v>x</v><!--c--></item></s>");
        XmlNode copy;
        ASSERT_EQ(Select(Root(source), u"item").CloneNode(true, copy), S_OK);
        ASSERT_EQ(here.AppendChild(copy, &appended), S_OK);
        // The source is unchanged because the clone was appended, not the item itself.
        EXPECT_EQ(XmlOf(Root(source)), u"<s><item ID=\"1\"><v>x</v><!--c--></item></s>");
    }
    EXPECT_TRUE(appended.OwnerDocument() == target);
    EXPECT_EQ(XmlOf(Root(target)), u"<t><here><item ID=\"1\"><v>x</v><!--c--></item></here></t>");
    // Writing through the returned handle and reading back by path from the root proves that
    // appended is the node in the tree and not another copy.
    ASSERT_EQ(Select(appended, u"v").SetText(u"y"), S_OK);
    EXPECT_EQ(TextOf(Select(Root(target), u"//v")), u"y");
}

TEST(XmlCopy, ShallowAndDeepImport) {
    const XmlDocument source = Load(u"<s a=\"1\"><c/></s>");
    XmlDocument target = CreatedDocument();
    XmlNode shallow;
    XmlNode deep;
    ASSERT_EQ(target.ImportNode(Root(source), false, shallow), S_OK);
    ASSERT_EQ(target.ImportNode(Root(source), true, deep), S_OK);
    // A shallow import drops the child c but keeps the attribute.
    EXPECT_EQ(XmlOf(shallow), u"<s a=\"1\"/>");
    EXPECT_TRUE(shallow.OwnerDocument() == target);
    // Importing only makes a node owned by the target. Two were imported, yet the document still
    // has room for its one root element until this call.
    ASSERT_EQ(target.AsNode().AppendChild(deep), S_OK);
    EXPECT_EQ(XmlOf(Root(target)), u"<s a=\"1\"><c/></s>");
    XmlNode copy;
    EXPECT_EQ(target.ImportNode(source.AsNode(), true, copy), E_NOTIMPL);
}

TEST(XmlCopy, ReplaceTheRootElementWithACopyFromAnotherDocument) {
    // The leading comment shows that the replacement takes the old root's place and leaves its
    // siblings alone.
    XmlDocument target = Load(u"<!--keep--><old/>");
    const XmlDocument source = Load(u"<new><x/></new>");
    XmlNode old = Root(target);
    XmlNode replaced;
    ASSERT_EQ(target.AsNode().ReplaceChild(Root(source), old, &replaced), S_OK);
    // The replaced node comes back as the same node the test already holds.
    EXPECT_TRUE(replaced == old);
    EXPECT_EQ(XmlOf(target.AsNode()), u"<!--keep-->\r\n<new><x/></new>\r\n");
    // The source lost the node it gave, as a node moved between documents does.
    XmlNode sourceRoot;
    EXPECT_EQ(source.GetDocumentElement(sourceRoot), S_FALSE);
}

TEST(XmlCopy, InsertionsThatWouldBreakTheTreeAreRefused) {
    XmlDocument document = Load(u"<a x=\"1\"><b><c/></b>t</a>");
    XmlNode root = Root(document);
    XmlNode b = Select(root, u"b");
    XmlNode c = Select(b, u"c");
    XmlNode text = Select(root, u"text()");
    XmlNode element;
    ASSERT_EQ(document.CreateElement(u"e", u"", element), S_OK);
    XmlNode textNode;
    ASSERT_EQ(document.CreateTextNode(u"loose", textNode), S_OK);
    XmlNode doc = document.AsNode();
    // Each row names a parent, a child it must refuse and a label for the failure message. In the
    // first row b would go under c, which already lies inside b, and so close a cycle.
    const struct {
        XmlNode* parent;
        XmlNode* child;
        const char* what;
    } cases[] = {
        {&c, &b, "an ancestor under its descendant"},   {&b, &b, "a node under itself"},
        {&doc, &element, "a second document element"},  {&doc, &textNode, "text under the document"},
        {&text, &element, "a child under a text node"}, {&root, &doc, "the document node"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(k.parent->AppendChild(*k.child), E_FAIL) << k.what;
    }
    // An attribute is not a child: appending one gives E_FAIL, while asking to remove one as a
    // child gives E_INVALIDARG.
    XmlNode attribute = Select(root, u"@x");
    EXPECT_EQ(b.AppendChild(attribute), E_FAIL);
    // The text node belongs to root, so b cannot remove it although both are in the same tree.
    EXPECT_EQ(b.RemoveChild(text), E_INVALIDARG);
    EXPECT_EQ(root.RemoveChild(attribute), E_INVALIDARG);
    // The markup equals the loaded text, so none of the refused calls left a partial change.
    EXPECT_EQ(XmlOf(root), u"<a x=\"1\"><b><c/></b>t</a>");
}

TEST(XmlCopy, BuildingADocumentFromNothing) {
    XmlDocument document = CreatedDocument();
    XmlNode root;
    ASSERT_EQ(document.CreateElement(u"Root", u"", root), S_OK);
    ASSERT_EQ(document.AsNode().AppendChild(root), S_OK);
    XmlNode child;
    ASSERT_EQ(document.CreateElement(u"Child", u"urn:c", child), S_OK);
    XmlNode prefixed;
    ASSERT_EQ(document.CreateElement(u"p:Other", u"urn:p", prefixed), S_OK);
    ASSERT_EQ(root.AppendChild(child), S_OK);
    ASSERT_EQ(root.AppendChild(prefixed), S_OK);
    ASSERT_EQ(child.SetText(u"1"), S_OK);
    // No xmlns attribute was set by hand: the declarations come from the namespaces given to
    // CreateElement, with a default one for Child and a prefixed one for p:Other.
    EXPECT_EQ(XmlOf(document.AsNode()),
              u"<Root><Child xmlns=\"urn:c\">1</Child><p:Other xmlns:p=\"urn:p\"/></Root>\r\n");

    // The names break different rules: 1a starts with a digit, for example, and p: has a prefix
    // but no local part.
    for (const char16_t* bad : {u"", u"a/b", u"1a", u"a b", u"p:"}) {
        XmlNode none;
        EXPECT_EQ(document.CreateElement(bad, u"", none), E_INVALIDARG) << platform::Utf16ToUtf8(bad);
    }
    XmlNode none;
    // The prefixed form itself is acceptable, as p:Other shows above; here the namespace argument
    // causes the refusal.
    EXPECT_EQ(document.CreateElement(u"p:x", u"", none), E_INVALIDARG);
}

} // namespace
