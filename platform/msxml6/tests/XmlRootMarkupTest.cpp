// The document element's markup is made once for each change of the document: every kind of
// change must show in the next GetXml, whichever node it went through.
#include <gtest/gtest.h>

#include <functional>

#include "XmlTestSupport.h"

namespace {

using namespace xml_test;

constexpr char16_t kText[] = u"<r a=\"1\"><c>t</c><d/></r>";

struct Change {
    const char* name;
    std::function<void(XmlDocument&, XmlNode&)> apply;
    const char16_t* markup;
};

TEST(XmlRootMarkup, EveryChangeShowsInTheNextMarkup) {
    const Change changes[] = {
        {"element text",
         [](XmlDocument&, XmlNode& root) { ASSERT_EQ(Select(root, u"c").SetText(u"u"), S_OK); },
         u"<r a=\"1\"><c>u</c><d/></r>"},
        {"text node",
         [](XmlDocument&, XmlNode& root) { ASSERT_EQ(Select(root, u"c/text()").SetText(u"v"), S_OK); },
         u"<r a=\"1\"><c>v</c><d/></r>"},
        {"attribute node",
         [](XmlDocument&, XmlNode& root) {
             XmlNode attribute;
             ASSERT_EQ(root.GetAttributeNode(u"a", attribute), S_OK);
             ASSERT_EQ(attribute.SetText(u"2"), S_OK);
         },
         u"<r a=\"2\"><c>t</c><d/></r>"},
        {"attribute set", [](XmlDocument&, XmlNode& root) { ASSERT_EQ(root.SetAttribute(u"a", u"3"), S_OK); },
         u"<r a=\"3\"><c>t</c><d/></r>"},
        {"attribute added",
         [](XmlDocument&, XmlNode& root) { ASSERT_EQ(Select(root, u"d").SetAttribute(u"b", u"4"), S_OK); },
         u"<r a=\"1\"><c>t</c><d b=\"4\"/></r>"},
        {"attribute removed",
         [](XmlDocument&, XmlNode& root) { ASSERT_EQ(root.RemoveAttribute(u"a"), S_OK); },
         u"<r><c>t</c><d/></r>"},
        {"child appended",
         [](XmlDocument& document, XmlNode& root) {
             XmlNode made;
             ASSERT_EQ(document.CreateElement(u"e", u"", made), S_OK);
             ASSERT_EQ(root.AppendChild(made), S_OK);
         },
         u"<r a=\"1\"><c>t</c><d/><e/></r>"},
        {"child moved",
         [](XmlDocument&, XmlNode& root) { ASSERT_EQ(root.AppendChild(Select(root, u"c")), S_OK); },
         u"<r a=\"1\"><d/><c>t</c></r>"},
        {"child removed",
         [](XmlDocument&, XmlNode& root) { ASSERT_EQ(root.RemoveChild(Select(root, u"d")), S_OK); },
         u"<r a=\"1\"><c>t</c></r>"},
        {"child replaced",
         [](XmlDocument& document, XmlNode& root) {
             XmlNode made;
             ASSERT_EQ(document.CreateTextNode(u"w", made), S_OK);
             ASSERT_EQ(root.ReplaceChild(made, Select(root, u"c")), S_OK);
         },
         u"<r a=\"1\">w<d/></r>"},
        {"loaded again",
         [](XmlDocument& document, XmlNode&) {
             ASSERT_EQ(document.LoadXml(u"<r a=\"1\"><c>t</c></r>"), S_OK);
         },
         u"<r a=\"1\"><c>t</c></r>"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        XmlDocument document = Load(kText);
        XmlNode root = Root(document);
        ASSERT_EQ(XmlOf(root), kText);
        change.apply(document, root);
        EXPECT_EQ(XmlOf(Root(document)), change.markup);
        EXPECT_EQ(XmlOf(Root(document)), change.markup);
    }
}

// A node taken into another document leaves its own, whose markup shows it gone.
TEST(XmlRootMarkup, ANodeTakenByAnotherDocumentLeavesTheMarkup) {
    XmlDocument source = Load(kText);
    XmlDocument target = Load(u"<t/>");
    ASSERT_EQ(XmlOf(Root(source)), kText);
    ASSERT_EQ(Root(target).AppendChild(Select(Root(source), u"c")), S_OK);
    EXPECT_EQ(XmlOf(Root(source)), u"<r a=\"1\"><d/></r>");
    EXPECT_EQ(XmlOf(Root(target)), u"<t><c>t</c></t>");
}

} // namespace
