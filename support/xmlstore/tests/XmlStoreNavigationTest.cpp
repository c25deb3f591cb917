// The navigation half of the store: position, selection, saved positions, copies and removal.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "XmlStoreTestSupport.h"
#include "support/xmlstore/MSXML6StoreSTL.h"
#include "support/xmlstore/XmlStorePosition.h"

namespace {

using xmlstore_test::Narrow;
using xmlstore_test::PublishedLog;

// Moves stores over small documents held in strings and checks after each step which node is
// current, mostly by printing its markup or name. The position and the list of matches from the
// last selection are the state that these calls share: SelectNode sets both, GoNextMatch walks the
// list, and a saved position brings both back. Some calls go to the root by themselves when there
// is no position, while others fail until one is set, and the tests pin down which do what. Copies
// between stores, failed creation and destruction come last.
const char16_t kDocument[] = u"<Root><A id=\"1\">a1<C>c</C></A><A id=\"2\">a2</A><B>7</B></Root>";

// The name of the node the store stands on, read without moving it.
std::u16string ContextName(MSXML6StoreSTL& store) {
    std::u16string name = u"(none)";
    store.GetContextName(name);
    return name;
}

// Gives "(none)" when no node is current, because a failed read leaves the string that was passed
// in untouched.
std::u16string CurrentXml(MSXML6StoreSTL& store) {
    std::u16string xml = u"(none)";
    store.GetNodeXML(xml);
    return xml;
}

// Prints from the root element wherever the store stands, and gives "(none)" when the document has
// no root element.
std::u16string DocumentXml(MSXML6StoreSTL& store) {
    std::u16string xml = u"(none)";
    store.GetDocumentXML(xml);
    return xml;
}

// A failed ASSERT returns from this helper alone, so the calling test is marked as failed but runs
// on.
void Load(MSXML6StoreSTL& store, const char16_t* text) {
    ASSERT_TRUE(store.LoadXML(text)) << Narrow(text);
}

// A store whose DOM objects cannot be made, as when the DOM component is missing.
class UncreatableStore : public MSXML6StoreSTL {
protected:
    // The code is 8007000e in hexadecimal, which the log lines of the creation test must show.
    HRESULT CreateDocument(platform::xml::XmlDocument&) override { return E_OUTOFMEMORY; }
};

// An XML store of some other implementation: copies from it are refused.
class OtherStore : public XmlStoreRoot {
public:
    // The moves report success, so a refused copy comes from the target's check of its source and
    // not from a failing move there.
    bool Initialize() override { return true; }
    void Uninitialize() override {}
    void Destroy() override { delete this; }
    bool GoRoot() override { return true; }
    bool GoParent() override { return true; }
    bool GoFirstChild() override { return true; }
    bool GoNextSibling() override { return true; }
    bool GoNextMatch() override { return true; }
    int GetNameLength() override { return 1; }
    bool AppendCopy(XmlStoreRoot*) override { return true; }
    bool ReplaceWithCopy(XmlStoreRoot*) override { return true; }
    bool RemoveNode() override { return true; }
    XmlStorePosition* SavePosition() override { return nullptr; }
    void FreePosition(XmlStorePosition*) override {}
    void RestorePosition(XmlStorePosition*) override {}
    bool SetInt(int) override { return true; }
    int GetTextLength() override { return 1; }
    int GetInt(int) override { return 1; }
    void ShowCurrent() override {}
};

TEST(XmlStoreGoRoot, LandsOnTheDocumentsFirstChild) {
    const struct {
        const char16_t* text;
        const char16_t* landsOn;
    } cases[] = {
        {u"<R><a/></R>", u"R"},
        // The declaration is no node of this DOM, so the root element comes first.
        {u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><R/>", u"R"},
        {u"<!-- made by hand --><R/>", u"#comment"},
        {u"<?style sheet?><R/>", u"style"},
    };
    // A new store for each row keeps the position of one row out of the next.
    for (const auto& c : cases) {
        MSXML6StoreSTL store;
        Load(store, c.text);
        EXPECT_TRUE(store.GoRoot()) << Narrow(c.text);
        EXPECT_EQ(ContextName(store), c.landsOn) << Narrow(c.text);
    }

    // With a comment first, the root element is its next sibling and absolute paths still work.
    MSXML6StoreSTL store;
    Load(store, u"<!-- c --><R><v>3</v></R>");
    ASSERT_TRUE(store.GoRoot());
    // The store stands on the comment, yet /R/v is found, because an absolute path does not start
    // from the current node.
    EXPECT_EQ(store.GetIntAt(u"/R/v", -1), 3);
    EXPECT_TRUE(store.GoNextSibling());
    EXPECT_EQ(ContextName(store), u"R");
}

TEST(XmlStoreGoRoot, FailsWithoutARootElementAndKeepsNoPosition) {
    MSXML6StoreSTL empty;
    EXPECT_FALSE(empty.GoRoot());

    MSXML6StoreSTL blank;
    // Initialize makes a document without nodes, while the store above has no document at all.
    // GoRoot must fail in both states.
    ASSERT_TRUE(blank.Initialize());
    EXPECT_FALSE(blank.GoRoot());
    std::u16string text = u"kept";
    EXPECT_FALSE(blank.GetText(text));
    EXPECT_EQ(text, u"kept");
    // The name length and the first child try GoRoot themselves when there is no position. Here
    // that fails too, so the results are 0 and false.
    EXPECT_EQ(blank.GetNameLength(), 0);
    EXPECT_FALSE(blank.GoFirstChild());
}

TEST(XmlStoreGoRoot, NavigationThroughOneInterfaceMovesTheOther) {
    MSXML6StoreSTL store;
    Load(store, u"<R>root text</R>");
    // Both references name one object. If each base kept a position of its own, GetText would find
    // no current node after this GoRoot.
    XmlStoreRoot& navigation = store;
    XmlStoreTmpl<std::u16string, WCHAR>& text = store;
    ASSERT_TRUE(navigation.GoRoot());
    std::u16string value;
    EXPECT_TRUE(text.GetText(value));
    EXPECT_EQ(value, u"root text");
}

TEST(XmlStoreSelect, MatchesMoveThePositionAndMissesKeepIt) {
    MSXML6StoreSTL store;
    Load(store, kDocument);

    // Without a position a relative path is taken from the root element.
    ASSERT_TRUE(store.SelectNode(u"A"));
    EXPECT_EQ(CurrentXml(store), u"<A id=\"1\">a1<C>c</C></A>");
    // SelectNode took both A elements into its list and stood on the first. Running off the end of
    // the list leaves the store on the last match.
    EXPECT_TRUE(store.GoNextMatch());
    EXPECT_EQ(CurrentXml(store), u"<A id=\"2\">a2</A>");
    EXPECT_FALSE(store.GoNextMatch());
    EXPECT_EQ(CurrentXml(store), u"<A id=\"2\">a2</A>");

    // A path that matches nothing, or does not parse, keeps the node; the next match is gone.
    for (const char16_t* path : {u"Missing", u"A[", u""}) {
        EXPECT_FALSE(store.SelectNode(path)) << Narrow(path);
        EXPECT_EQ(CurrentXml(store), u"<A id=\"2\">a2</A>");
        EXPECT_FALSE(store.GoNextMatch());
    }

    // A relative path is taken from the current node, an absolute one from the root element.
    EXPECT_FALSE(store.SelectNode(u"B"));
    EXPECT_TRUE(store.SelectNode(u"/Root/B"));
    EXPECT_EQ(store.GetInt(0), 7);
    // From B the path climbs to Root and goes down to the C in the first A. It is longer than a
    // bare "..", so it is evaluated as a selection of its own.
    EXPECT_TRUE(store.SelectNode(u"../A/C"));
    EXPECT_EQ(CurrentXml(store), u"<C>c</C>");
}

TEST(XmlStoreSelect, DotDotIsGoParentAndKeepsTheSelection) {
    MSXML6StoreSTL store;
    Load(store, kDocument);
    // The matches come in document order, so C in the first A is before B whatever the order in
    // the union.
    ASSERT_TRUE(store.SelectNode(u"/Root/A/C | /Root/B"));
    EXPECT_TRUE(store.SelectNode(u".."));
    EXPECT_EQ(CurrentXml(store), u"<A id=\"1\">a1<C>c</C></A>");
    // The list of the union is still there, so the next match is B. Evaluating ".." as a path
    // would have replaced that list by one holding just the parent.
    EXPECT_TRUE(store.GoNextMatch());
    EXPECT_EQ(CurrentXml(store), u"<B>7</B>");
    EXPECT_TRUE(store.GoParent());
    EXPECT_EQ(ContextName(store), u"Root");
    EXPECT_TRUE(store.GoParent());
    EXPECT_EQ(ContextName(store), u"#document");
    // The document node is the top. GoParent and ".." both fail there and leave the store on it.
    EXPECT_FALSE(store.GoParent());
    EXPECT_FALSE(store.SelectNode(u".."));
    EXPECT_EQ(ContextName(store), u"#document");
}

TEST(XmlStoreWalk, FirstChildAndNextSiblingStartFromTheContextNode) {
    MSXML6StoreSTL store;
    Load(store, kDocument);
    // Without a position GoRoot runs first, so the first child is the root element's.
    ASSERT_TRUE(store.GoFirstChild());
    // The length belongs to the name "A". Had the walk begun at the document node, the first child
    // would be Root, with a length of 4.
    EXPECT_EQ(store.GetNameLength(), 1);
    EXPECT_EQ(CurrentXml(store), u"<A id=\"1\">a1<C>c</C></A>");
    ASSERT_TRUE(store.GoFirstChild());
    // Texts are nodes of the walk, so the first child of A is the text a1, and the element C comes
    // after it as a sibling.
    EXPECT_EQ(ContextName(store), u"#text");
    EXPECT_TRUE(store.GoNextSibling());
    EXPECT_EQ(ContextName(store), u"C");
    EXPECT_FALSE(store.GoNextSibling());
    EXPECT_EQ(ContextName(store), u"C");

    MSXML6StoreSTL fresh;
    Load(fresh, kDocument);
    EXPECT_EQ(fresh.GetNameLength(), 4); // GoRoot first: "Root"
    MSXML6StoreSTL single;
    Load(single, u"<R/>");
    EXPECT_FALSE(single.GoNextSibling()); // from the root element, which has no sibling
    EXPECT_FALSE(single.GoFirstChild());
    EXPECT_EQ(ContextName(single), u"R");
}

TEST(XmlStoreInt, CurrentNodeTextAsInteger) {
    const struct {
        const char16_t* text;
        int expected;
    } cases[] = {
        {u"12", 12},
        {u"12abc", 12},
        {u"abc", 0},
        {u"", 0},
        {u"-40", -40},
        {u"+8", 8},
        {u"0x10", 0},
        {u"3000000000", INT_MAX},
        {u"-3000000000", INT_MIN},
    };
    for (const auto& c : cases) {
        MSXML6StoreSTL store;
        Load(store, (u"<R>" + std::u16string(c.text) + u"</R>").c_str());
        ASSERT_TRUE(store.GoRoot());
        // A node is current, so the default of 99 must not appear: a text without a leading
        // integer gives 0, and values beyond int are clamped.
        EXPECT_EQ(store.GetInt(99), c.expected) << Narrow(c.text);
    }
    MSXML6StoreSTL store;
    Load(store, u"<R>5</R>");
    // These three calls do not go to the root themselves, unlike GetNameLength and GoFirstChild,
    // so they give the default, 0 and false until GoRoot has run.
    EXPECT_EQ(store.GetInt(99), 99);
    EXPECT_EQ(store.GetTextLength(), 0);
    EXPECT_FALSE(store.SetInt(1));

    ASSERT_TRUE(store.GoRoot());
    EXPECT_TRUE(store.SetInt(INT_MIN));
    // A minus sign and ten digits make 11 characters.
    EXPECT_EQ(store.GetTextLength(), 11);
    EXPECT_EQ(DocumentXml(store), u"<R>-2147483648</R>");
    EXPECT_EQ(store.GetInt(0), INT_MIN);
}

TEST(XmlStoreRemove, TheParentBecomesCurrent) {
    MSXML6StoreSTL store;
    Load(store, kDocument);
    ASSERT_TRUE(store.SelectNode(u"/Root/A/C"));
    EXPECT_TRUE(store.RemoveNode());
    EXPECT_EQ(CurrentXml(store), u"<A id=\"1\">a1</A>");
    // C is gone from the document itself. The miss leaves the store on A.
    EXPECT_FALSE(store.SelectNode(u"/Root/A/C"));

    // An attribute has no parent node: nothing is removed and the store stays on it.
    ASSERT_TRUE(store.SelectNode(u"/Root/B"));
    ASSERT_TRUE(store.SelectNode(u"/Root/A/@id"));
    EXPECT_FALSE(store.RemoveNode());
    EXPECT_EQ(ContextName(store), u"id");
    // The attribute is still current and readable, and its value "1" gives the 1.
    EXPECT_EQ(store.GetInt(0), 1);

    // The root element's parent is the document node.
    ASSERT_TRUE(store.GoRoot());
    EXPECT_TRUE(store.RemoveNode());
    EXPECT_EQ(ContextName(store), u"#document");
    // The document node has no parent either, so there is nothing to remove it from.
    EXPECT_FALSE(store.RemoveNode());
    EXPECT_EQ(DocumentXml(store), u"(none)");

    MSXML6StoreSTL unpositioned;
    Load(unpositioned, kDocument);
    // RemoveNode does not go to the root by itself, so a call on a store that was just loaded
    // cannot take away the root element.
    EXPECT_FALSE(unpositioned.RemoveNode());
}

TEST(XmlStorePosition, RestoreReturnsToTheNodeAndTheSelection) {
    MSXML6StoreSTL store;
    Load(store, kDocument);
    EXPECT_EQ(store.SavePosition(), nullptr); // no current node
    ASSERT_TRUE(store.SelectNode(u"/Root/A"));
    XmlStorePosition* saved = store.SavePosition();
    ASSERT_NE(saved, nullptr);

    ASSERT_TRUE(store.SelectNode(u"/Root/B"));
    // The node and its list of matches come back together, so GoNextMatch follows the A elements
    // again and not the selection of B.
    store.RestorePosition(saved);
    EXPECT_EQ(CurrentXml(store), u"<A id=\"1\">a1<C>c</C></A>");
    EXPECT_TRUE(store.GoNextMatch());
    EXPECT_EQ(CurrentXml(store), u"<A id=\"2\">a2</A>");

    // The record stays valid; the selection's cursor is shared, as one DOM list is.
    store.RestorePosition(saved);
    EXPECT_EQ(CurrentXml(store), u"<A id=\"1\">a1<C>c</C></A>");
    // The store is back on the first A, but the cursor moved past the second A in the walk above
    // and is not rewound, so no match is left.
    EXPECT_FALSE(store.GoNextMatch());

    // Null keeps the current node, and FreePosition accepts it too. The null that SavePosition
    // gives without a current node can therefore be passed to either.
    store.RestorePosition(nullptr);
    EXPECT_EQ(CurrentXml(store), u"<A id=\"1\">a1<C>c</C></A>");
    store.FreePosition(saved);
    store.FreePosition(nullptr);
}

TEST(XmlStorePosition, ASavedNodeOutlivesItsRemovalAndItsDocument) {
    MSXML6StoreSTL store;
    Load(store, kDocument);
    ASSERT_TRUE(store.SelectNode(u"/Root/A"));
    XmlStorePosition* saved = store.SavePosition();
    ASSERT_NE(saved, nullptr);

    // Walk the selection removing every match, as the settings engine prunes.
    EXPECT_TRUE(store.RemoveNode());
    // The removal made Root current, so the selection is made anew and finds the A that used to be
    // second.
    ASSERT_TRUE(store.SelectNode(u"/Root/A"));
    EXPECT_TRUE(store.RemoveNode());
    EXPECT_EQ(DocumentXml(store), u"<Root><B>7</B></Root>");

    store.RestorePosition(saved);
    std::u16string text;
    // The record keeps the removed subtree alive, so its texts a1 and c can still be read, joined
    // as a1c.
    EXPECT_TRUE(store.GetText(text));
    EXPECT_EQ(text, u"a1c");
    EXPECT_EQ(CurrentXml(store), u"<A id=\"1\">a1<C>c</C></A>");
    EXPECT_FALSE(store.GoParent()); // detached
    // The saved list still holds the second A, although that was removed as well, and the walk
    // reaches it.
    EXPECT_TRUE(store.GoNextMatch());
    EXPECT_EQ(store.GetAttributeInt(u"id", 0), 2);
    // Detached nodes can be changed too: there is no D yet, so one is made below the second A.
    EXPECT_TRUE(store.SetTextAt(u"D", u"new"));

    // A new load drops the document; the saved nodes live on in the record.
    Load(store, u"<Other/>");
    // The store now stands on a node of the dropped document, so the relative path C is looked up
    // there and not below Other.
    store.RestorePosition(saved);
    EXPECT_EQ(store.GetTextAt(u"C", text), true);
    EXPECT_EQ(text, u"c");
    store.Uninitialize();
    // The record is freed after Uninitialize, so FreePosition must not depend on the store still
    // having a document.
    store.FreePosition(saved);
    EXPECT_FALSE(store.GoRoot());
}

TEST(XmlStoreCopy, AppendCopyTakesTheWholeSubtree) {
    MSXML6StoreSTL source;
    Load(source, kDocument);
    ASSERT_TRUE(source.SelectNode(u"/Root/A"));
    MSXML6StoreSTL target;
    Load(target, u"<T><x/></T>");
    ASSERT_TRUE(target.SelectNode(u"/T/x"));

    // The copy goes in below x and becomes the current node, so GoParent is needed before x can be
    // printed.
    EXPECT_TRUE(target.AppendCopy(&source));
    EXPECT_EQ(CurrentXml(target), u"<A id=\"1\">a1<C>c</C></A>");
    EXPECT_TRUE(target.GoParent());
    EXPECT_EQ(CurrentXml(target), u"<x><A id=\"1\">a1<C>c</C></A></x>");
    EXPECT_EQ(DocumentXml(source), kDocument);
    EXPECT_EQ(CurrentXml(source), u"<A id=\"1\">a1<C>c</C></A>");

    // A copy of the store's own node.
    ASSERT_TRUE(source.SelectNode(u"/Root/B"));
    // Source and target are the same node here. The copy has to be complete before it is attached,
    // so that B ends up with exactly one B inside.
    EXPECT_TRUE(source.AppendCopy(&source));
    EXPECT_EQ(CurrentXml(source), u"<B>7</B>");
    EXPECT_TRUE(source.GoParent());
    EXPECT_EQ(CurrentXml(source), u"<B>7<B>7</B></B>");
}

TEST(XmlStoreCopy, ReplaceWithCopyPutsTheCopyInPlace) {
    MSXML6StoreSTL source;
    Load(source, u"<New><n>1</n></New>");
    ASSERT_TRUE(source.GoRoot());
    MSXML6StoreSTL target;
    Load(target, u"<!-- keep --><Old><o/></Old>");
    ASSERT_TRUE(target.SelectNode(u"/Old"));

    // The replaced node is the root element. The copy takes its place and becomes current, so the
    // SetTextAt below works inside the copy.
    EXPECT_TRUE(target.ReplaceWithCopy(&source));
    EXPECT_EQ(CurrentXml(target), u"<New><n>1</n></New>");
    // The leading comment is not shown, because the document is printed from its root element.
    EXPECT_EQ(DocumentXml(target), u"<New><n>1</n></New>");
    EXPECT_TRUE(target.SetTextAt(u"n", u"2"));
    EXPECT_EQ(DocumentXml(target), u"<New><n>2</n></New>");
    // The change made in the copy must not reach the source, so the two trees share no nodes.
    EXPECT_EQ(DocumentXml(source), u"<New><n>1</n></New>");

    // A text cannot stand in for the root element; the document node has no parent.
    ASSERT_TRUE(source.SelectNode(u"/New/n/text()"));
    EXPECT_FALSE(target.ReplaceWithCopy(&source));
    EXPECT_EQ(DocumentXml(target), u"<New><n>2</n></New>");
    ASSERT_TRUE(target.GoParent());
    ASSERT_TRUE(source.GoRoot());
    EXPECT_FALSE(target.ReplaceWithCopy(&source));
}

TEST(XmlStoreCopy, OnlyPositionedStoresOfThisKindAreCopied) {
    MSXML6StoreSTL target;
    Load(target, u"<T/>");
    ASSERT_TRUE(target.GoRoot());
    OtherStore other;
    MSXML6StoreSTL unpositioned;
    Load(unpositioned, u"<S/>");
    MSXML6StoreSTL empty;
    // The sources are a store of another class, one without a position, one without a document,
    // and null. Both ways of copying must refuse them and leave the target's document and position
    // as they were.
    for (XmlStoreRoot* source :
         {static_cast<XmlStoreRoot*>(&other), static_cast<XmlStoreRoot*>(&unpositioned),
          static_cast<XmlStoreRoot*>(&empty), static_cast<XmlStoreRoot*>(nullptr)}) {
        EXPECT_FALSE(target.AppendCopy(source));
        EXPECT_FALSE(target.ReplaceWithCopy(source));
    }
    EXPECT_EQ(DocumentXml(target), u"<T/>");
    EXPECT_EQ(CurrentXml(target), u"<T/>");

    MSXML6StoreSTL source;
    Load(source, u"<S/>");
    ASSERT_TRUE(source.GoRoot());
    // The target needs a position as well: even a valid source is refused when no node is current
    // to take the copy.
    EXPECT_FALSE(unpositioned.AppendCopy(&source));
    EXPECT_FALSE(unpositioned.ReplaceWithCopy(&source));
    EXPECT_EQ(DocumentXml(unpositioned), u"<S/>");
}

TEST(XmlStoreLife, AFailedCreationLeavesTheStoreEmptyAndIsLogged) {
    PublishedLog<MSXML6StoreSTL> log;
    UncreatableStore store;
    EXPECT_FALSE(store.Initialize());
    EXPECT_FALSE(store.LoadXML(u"<R/>"));
    EXPECT_FALSE(store.GoRoot());
    EXPECT_FALSE(store.AddElement(u"R"));
    EXPECT_FALSE(store.SaveFile(u"C:\\never.xml"));
    const auto lines = log.Log().Lines();
    // Five calls give two lines. Initialize and LoadXML each try to create a document and log the
    // failure, while the other three find no document and fail silently.
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.level, LogEntryError);
        EXPECT_EQ(line.feature, u"MSXML6StoreSTL");
        EXPECT_EQ(line.message, u"MSXML6StoreBase::Initialize failed, hr=8007000e\n");
    }

    // Without the error level nothing is written.
    testing_support::SetFeatureLevels(log.Log(), u"MSXML6StoreSTL", LogEntryWarn | LogEntryInfo, 7);
    log.Log().Clear();
    EXPECT_FALSE(store.Initialize());
    EXPECT_TRUE(log.Messages().empty());
}

TEST(XmlStoreLife, ShowCurrentWritesTheCurrentNodeAsALine) {
    PublishedLog<MSXML6StoreSTL> log;
    MSXML6StoreSTL store;
    // Without a current node a line is still written, and it says that the context is null.
    store.ShowCurrent();
    Load(store, u"<R><v a=\"1\">x</v></R>");
    ASSERT_TRUE(store.SelectNode(u"v"));
    store.ShowCurrent();
    // PublishedLog turns on the error level by default, and both lines arrive with it.
    EXPECT_EQ(log.Messages(), (std::vector<std::u16string>{u"Document from Context: Context is Null.\n",
                                                           u"Document from Context: <v a=\"1\">x</v>\n"}));
}

TEST(XmlStoreLife, HeapStoresAreDestroyedThroughTheRootInterface) {
    PublishedLog<MSXML6StoreSTL> log;
    XmlStoreRoot* store = new MSXML6StoreSTL;
    auto* text = dynamic_cast<MSXML6StoreSTL*>(store);
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->LoadXML(kDocument));
    ASSERT_TRUE(text->SelectNode(u"/Root/A"));
    // The store still holds a document, a node and a list of matches here, and must let go of them
    // without a log line. Neither pointer may be used afterwards.
    store->Destroy();

    // Constructed and destroyed without use: no line.
    { MSXML6StoreSTL unused; }
    EXPECT_TRUE(log.Messages().empty());
}

} // namespace
