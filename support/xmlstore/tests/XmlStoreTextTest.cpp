// The text half of the store, run on both value flavours: loading, texts, integers and attributes
// by XPath, building documents, saving and files.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>

#include "XmlStoreTestSupport.h"
#include "testing/platform/TestFiles.h"

namespace {

using test_files::WriteDriveCFile;
using xmlstore_test::Narrow;
using xmlstore_test::PublishedLog;
using xmlstore_test::TextOf;

// Runs the text, integer, attribute and file calls of both stores through one typed fixture, whose
// helpers turn the store's own value type into std::u16string. The helpers start from the text
// "kept" and ignore the call's result, so "kept" coming back means a failed read, which an empty
// string does not. Reading by path needs a current node, so the tests call GoRoot or SelectNode
// after loading. Where a failure should be reported, or should stay silent, the test publishes a
// log first and looks at its lines.
const char16_t kSettings[] =
    u"<Scanner><Info><HardwareSettings><FirmwareVersion>1.20</FirmwareVersion>"
    u"<Counter ID=\"Feed\" Limit=\"\">120</Counter><Empty/></HardwareSettings></Info>"
    u"<Mode>duplex</Mode></Scanner>";

template <class Store> class XmlStoreText : public ::testing::Test {
protected:
    // A value that the operation under test must leave alone when it fails.
    static auto Kept() {
        // The branches return different types, so the choice must be made with if constexpr: the
        // branch not taken is dropped and auto sees a single return type.
        if constexpr (std::is_same_v<Store, MSXML6StoreSTL>) {
            return std::u16string(u"kept");
        } else {
            return CComBSTR(u"kept");
        }
    }

    // A failed ASSERT ends this helper and not the test that called it, which then goes on without
    // the expected position.
    void LoadAndGoRoot(const char16_t* text) {
        ASSERT_TRUE(store.LoadXML(text)) << Narrow(text);
        ASSERT_TRUE(store.GoRoot());
    }

    std::u16string TextAt(const char16_t* path) {
        auto value = Kept();
        store.GetTextAt(path, value);
        return TextOf(value);
    }

    // Needs a root element but no position, whereas NodeXml gives "kept" until some node is
    // current.
    std::u16string DocumentXml() {
        auto value = Kept();
        store.GetDocumentXML(value);
        return TextOf(value);
    }

    std::u16string NodeXml() {
        auto value = Kept();
        store.GetNodeXML(value);
        return TextOf(value);
    }

    // When a document is loaded but no node is current, GetContextName goes to the root first, so
    // this answers without a GoRoot before it.
    std::u16string ContextName() {
        auto value = Kept();
        store.GetContextName(value);
        return TextOf(value);
    }

    Store store;
};

using Flavours = ::testing::Types<MSXML6StoreSTL, MSXML6StoreBSTR>;
TYPED_TEST_SUITE(XmlStoreText, Flavours);

TYPED_TEST(XmlStoreText, LoadXmlRefusesBadTextWithOneParseErrorLine) {
    const struct {
        const char16_t* text;
        const char16_t* lineStart;
    } cases[] = {
        {u"", u"Parse error in line "},
        {nullptr, u"Parse error in line "},
        {u"<a>", u"Parse error in line 1: "},
        {u"<a>\n<b></a>", u"Parse error in line 2: "},
        {u"<a/><b/>", u"Parse error in line 1: "},
        // Texts may carry no document type declaration at all, hostile or not.
        {u"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", u"Parse error in line 1: DTD is prohibited."},
    };
    for (const auto& c : cases) {
        PublishedLog<TypeParam> log;
        // The good document gives the failing load something to drop; the checks below show that
        // Old does not survive it.
        ASSERT_TRUE(this->store.LoadXML(u"<Old/>"));
        EXPECT_FALSE(this->store.LoadXML(c.text));
        const auto lines = log.Log().Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogEntryError);
        EXPECT_EQ(lines[0].feature, xmlstore_test::FeatureOf<TypeParam>());
        EXPECT_TRUE(lines[0].message.starts_with(c.lineStart)) << Narrow(lines[0].message);
        EXPECT_TRUE(lines[0].message.ends_with(u"\n")) << Narrow(lines[0].message);
        EXPECT_FALSE(lines[0].timeStamp.empty());
        // The store holds an empty document: nothing to stand on, nothing to print.
        EXPECT_FALSE(this->store.GoRoot());
        EXPECT_EQ(this->DocumentXml(), u"kept");
        // The failed load left a document without a root element, so a new root can be made. A
        // store without any document would refuse.
        EXPECT_TRUE(this->store.AddElement(u"Fresh"));
    }
}

TYPED_TEST(XmlStoreText, PathsNeedAPositionAndThenReachAnyDepth) {
    ASSERT_TRUE(this->store.LoadXML(kSettings));
    // Even absolute paths are refused while no node is current. These calls do not fall back to
    // the root, unlike SelectNode.
    EXPECT_EQ(this->TextAt(u"/.//HardwareSettings/FirmwareVersion"), u"kept");
    EXPECT_EQ(this->store.GetIntAt(u"/Scanner/Info/HardwareSettings/Counter", -1), -1);
    EXPECT_EQ(this->store.GetTextLengthAt(u"Mode"), 0);
    EXPECT_FALSE(this->store.SetTextAt(u"Mode", u"simplex"));

    ASSERT_TRUE(this->store.GoRoot());
    EXPECT_EQ(this->TextAt(u"/.//HardwareSettings/FirmwareVersion"), u"1.20");
    // The texts below Info are joined in document order: 1.20 from FirmwareVersion, 120 from
    // Counter and nothing from Empty.
    EXPECT_EQ(this->TextAt(u"Info"), u"1.20120");
    EXPECT_EQ(this->TextAt(u".//Counter/@ID"), u"Feed");
    EXPECT_EQ(this->store.GetTextLengthAt(u"Mode"), 6);
    // In turn: no match below the current node, no match from the top, a path that does not parse,
    // an expression that gives a number and not nodes, and an empty path. The value is kept and
    // the length is 0 in all five cases.
    for (const char16_t* path : {u"Missing", u"/Other", u"Mode[", u"count(Mode)", u""}) {
        EXPECT_EQ(this->TextAt(path), u"kept") << Narrow(path);
        EXPECT_EQ(this->store.GetTextLengthAt(path), 0) << Narrow(path);
    }
    // Reading by path never moves the position.
    EXPECT_EQ(this->ContextName(), u"Scanner");
}

TYPED_TEST(XmlStoreText, GetIntAtReadsTheLeadingInteger) {
    this->LoadAndGoRoot(u"<R><e/><n>12</n><h>0x10</h><m>-7 mm</m><p>+3</p><t>abc</t>"
                        u"<big>99999999999</big><small>-99999999999</small></R>");
    const struct {
        const char16_t* path;
        int expected;
    } cases[] = {
        {u"missing", 55}, {u"e", 0}, {u"n", 12},        {u"h", 0},           {u"m", -7},
        {u"p", 3},        {u"t", 0}, {u"big", INT_MAX}, {u"small", INT_MIN},
    };
    for (const auto& c : cases) {
        // The default 55 comes back for the missing path alone. An element that exists without a
        // number, such as e or t, gives 0, so a caller can tell the two apart. In "-7 mm" reading
        // stops at the blank and gives -7.
        EXPECT_EQ(this->store.GetIntAt(c.path, 55), c.expected) << Narrow(c.path);
    }
}

TYPED_TEST(XmlStoreText, SetTextAtFindsTheNodeOrMakesAChild) {
    this->LoadAndGoRoot(u"<R><a>1</a></R>");
    EXPECT_TRUE(this->store.SetTextAt(u"a", u"2"));
    // Nothing matches b, so it is made as a child of R while R stays current. The next call finds
    // that child and does not add a second one.
    EXPECT_TRUE(this->store.SetTextAt(u"b", u"new"));
    EXPECT_EQ(this->ContextName(), u"R");
    EXPECT_TRUE(this->store.SetTextAt(u"b", u"again"));
    EXPECT_TRUE(this->store.SetIntAt(u"c", INT_MIN));
    // A null text still makes the element, which stays empty as <d/>.
    EXPECT_TRUE(this->store.SetTextAt(u"d", nullptr));
    EXPECT_EQ(this->DocumentXml(), u"<R><a>2</a><b>again</b><c>-2147483648</c><d/></R>");

    // The current element's own name, when no child matches, sets its own text.
    ASSERT_TRUE(this->store.SelectNode(u"a"));
    // Without this rule the call would nest a second a inside the current one.
    EXPECT_TRUE(this->store.SetTextAt(u"a", u"own"));
    EXPECT_EQ(this->NodeXml(), u"<a>own</a>");
    EXPECT_TRUE(this->store.SetTextAt(u"/R/b", u"absolute"));
    EXPECT_EQ(this->TextAt(u"/R/b"), u"absolute");

    // A missing path that is no element name makes nothing; the document node takes no text.
    for (const char16_t* path : {u"x/y", u"", u"1st", u"/"}) {
        EXPECT_FALSE(this->store.SetTextAt(path, u"t")) << Narrow(path);
    }
    // The refused paths must leave no half-made element behind.
    EXPECT_EQ(this->DocumentXml(), u"<R><a>own</a><b>absolute</b><c>-2147483648</c><d/></R>");
}

TYPED_TEST(XmlStoreText, TextOfTheCurrentNode) {
    this->LoadAndGoRoot(u"<R>  lead <i>in</i> trail  </R>");
    auto value = this->Kept();
    EXPECT_TRUE(this->store.GetText(value));
    // The blanks at both ends are trimmed, the single ones inside stay, and the text of the nested
    // element is joined in.
    EXPECT_EQ(TextOf(value), u"lead in trail");
    EXPECT_TRUE(this->store.SetText(u"replaced"));
    // Setting the text replaces the whole content, the nested element included.
    EXPECT_EQ(this->DocumentXml(), u"<R>replaced</R>");
    EXPECT_TRUE(this->store.SetText(nullptr));
    EXPECT_EQ(this->DocumentXml(), u"<R/>");

    TypeParam unpositioned;
    ASSERT_TRUE(unpositioned.LoadXML(u"<R>x</R>"));
    value = this->Kept();
    EXPECT_FALSE(unpositioned.GetText(value));
    EXPECT_EQ(TextOf(value), u"kept");
    EXPECT_FALSE(unpositioned.SetText(u"y"));
}

TYPED_TEST(XmlStoreText, AttributesOfTheCurrentElement) {
    this->LoadAndGoRoot(kSettings);
    ASSERT_TRUE(this->store.SelectNode(u".//Counter"));
    auto value = this->Kept();
    EXPECT_TRUE(this->store.GetAttribute(u"ID", value));
    EXPECT_EQ(TextOf(value), u"Feed");
    EXPECT_EQ(this->store.GetAttributeLength(u"ID"), 4);
    // Limit exists with an empty value and reads as 0. The default 9 is for an attribute that is
    // missing, as shown below.
    EXPECT_EQ(this->store.GetAttributeInt(u"Limit", 9), 0);

    value = this->Kept();
    EXPECT_FALSE(this->store.GetAttribute(u"Missing", value));
    EXPECT_EQ(TextOf(value), u"kept");
    EXPECT_EQ(this->store.GetAttributeInt(u"Missing", 9), 9);
    EXPECT_EQ(this->store.GetAttributeLength(u"Missing"), 0);

    EXPECT_TRUE(this->store.SetAttribute(u"Limit", u"5000"));
    EXPECT_TRUE(this->store.SetAttributeInt(u"Used", -12));
    // A null text does not remove the attribute but gives it an empty value, seen as Note="" in
    // the markup below.
    EXPECT_TRUE(this->store.SetAttribute(u"Note", nullptr));
    EXPECT_EQ(this->store.GetAttributeInt(u"Limit", 9), 5000);
    EXPECT_EQ(this->store.GetAttributeInt(u"Used", 9), -12);
    EXPECT_TRUE(this->store.SetAttribute(u"Big", u"99999999999"));
    EXPECT_EQ(this->store.GetAttributeInt(u"Big", 9), INT_MAX);
    EXPECT_TRUE(this->store.RemoveAttribute(u"Big"));
    EXPECT_TRUE(this->store.RemoveAttribute(u"ID"));
    // Removing an attribute that is not there counts as success, so a caller need not look for it
    // first.
    EXPECT_TRUE(this->store.RemoveAttribute(u"NeverThere"));
    // Limit keeps its place although its value changed, and the new attributes follow in the order
    // in which they were set.
    EXPECT_EQ(this->NodeXml(), u"<Counter Limit=\"5000\" Used=\"-12\" Note=\"\">120</Counter>");
    EXPECT_FALSE(this->store.SetAttribute(u"bad name", u"x"));

    // Neither the document node nor a text has attributes to set or remove.
    for (const char16_t* path : {u"/", u"/Scanner/Mode/text()"}) {
        ASSERT_TRUE(this->store.SelectNode(path)) << Narrow(path);
        EXPECT_FALSE(this->store.SetAttribute(u"a", u"1")) << Narrow(path);
        EXPECT_FALSE(this->store.SetAttributeInt(u"a", 1)) << Narrow(path);
        EXPECT_FALSE(this->store.RemoveAttribute(u"a")) << Narrow(path);
        // Reading does not fail loudly on such nodes: the default comes back, as for a missing
        // attribute.
        EXPECT_EQ(this->store.GetAttributeInt(u"a", 3), 3) << Narrow(path);
    }
}

TYPED_TEST(XmlStoreText, BuildingADocumentElementByElement) {
    TypeParam empty;
    // AddElement does not create the document, so Initialize or a load has to come first.
    EXPECT_FALSE(empty.AddElement(u"R"));

    ASSERT_TRUE(this->store.Initialize());
    EXPECT_EQ(this->DocumentXml(), u"kept");
    // AddElement moves to the element it makes. Result becomes the root element and ErrorCode goes
    // inside it, so the GoParent below is needed to place Description beside ErrorCode and not
    // within it.
    EXPECT_TRUE(this->store.AddElement(u"Result"));
    EXPECT_TRUE(this->store.AddElement(u"ErrorCode"));
    EXPECT_TRUE(this->store.SetInt(0));
    EXPECT_TRUE(this->store.GoParent());
    EXPECT_TRUE(this->store.AddElementNS(u"Description", u"urn:krn:test"));
    EXPECT_TRUE(this->store.SetText(u"OK"));
    // A refused name leaves the position where it was, on Description, which the next check
    // prints.
    EXPECT_FALSE(this->store.AddElement(u"not a name"));
    EXPECT_EQ(this->NodeXml(), u"<Description xmlns=\"urn:krn:test\">OK</Description>");
    EXPECT_EQ(
        this->DocumentXml(),
        u"<Result><ErrorCode>0</ErrorCode><Description xmlns=\"urn:krn:test\">OK</Description></Result>");

    // A loaded document has its root element already, and no position to nest under.
    ASSERT_TRUE(this->store.LoadXML(u"<R/>"));
    // Without a position the element would have to go directly below the document node, and a
    // document can have just one root element.
    EXPECT_FALSE(this->store.AddElement(u"Second"));
    EXPECT_EQ(this->DocumentXml(), u"<R/>");
}

TYPED_TEST(XmlStoreText, DocumentXmlIsTheRootElementOnly) {
    EXPECT_EQ(this->DocumentXml(), u"kept");
    EXPECT_EQ(this->NodeXml(), u"kept");
    ASSERT_TRUE(this->store.LoadXML(u"<?xml version=\"1.0\"?><!-- before --><R a=\"1\"><c/></R><?after x?>"));
    EXPECT_EQ(this->DocumentXml(), u"<R a=\"1\"><c/></R>");
    EXPECT_EQ(this->NodeXml(), u"kept");
    ASSERT_TRUE(this->store.GoRoot());
    // GoRoot lands on the document's first child, here the comment, while DocumentXml printed the
    // element R. The two calls mean different things by root.
    EXPECT_EQ(this->NodeXml(), u"<!-- before -->");
}

TYPED_TEST(XmlStoreText, ContextNameGoesToTheRootFirst) {
    TypeParam empty;
    auto value = this->Kept();
    EXPECT_FALSE(empty.GetContextName(value));
    EXPECT_EQ(TextOf(value), u"kept");

    ASSERT_TRUE(this->store.LoadXML(u"<R>t</R>"));
    EXPECT_EQ(this->ContextName(), u"R");
    ASSERT_TRUE(this->store.GoFirstChild());
    EXPECT_EQ(this->ContextName(), u"#text");
    ASSERT_TRUE(this->store.SelectNode(u"/"));
    // The document node is a position like any other, so once it is selected there is no move to
    // the root element.
    EXPECT_EQ(this->ContextName(), u"#document");
}

TYPED_TEST(XmlStoreText, SaveAndLoadFiles) {
    PublishedLog<TypeParam> log;
    // There is no document yet, so there is nothing to save.
    EXPECT_FALSE(this->store.SaveFile(u"C:\\XmlStore\\none.xml"));

    const std::u16string path = WriteDriveCFile("XmlStore/saved.xml", "");
    ASSERT_TRUE(this->store.LoadXML(kSettings));
    // The file exists already and is empty, so saving has to overwrite it.
    EXPECT_TRUE(this->store.SaveFile(path.c_str()));
    // A missing folder makes the save fail; it is not created.
    EXPECT_FALSE(this->store.SaveFile(u"C:\\NoSuchFolder\\Deeper\\x.xml"));

    TypeParam loaded;
    ASSERT_TRUE(loaded.LoadFile(path.c_str()));
    EXPECT_EQ(this->DocumentXml(), kSettings);
    ASSERT_TRUE(loaded.GoRoot());
    auto value = this->Kept();
    // The second store got its document from the file alone, so this value was both written and
    // read back.
    EXPECT_TRUE(loaded.GetTextAt(u"Mode", value));
    EXPECT_EQ(TextOf(value), u"duplex");

    // A file that does not load leaves an empty document and writes no line.
    const std::u16string broken = WriteDriveCFile("XmlStore/broken.xml", "<a><b></a>");
    for (const std::u16string& failing :
         {broken, std::u16string(u"C:\\XmlStore\\missing.xml"), std::u16string()}) {
        EXPECT_FALSE(loaded.LoadFile(failing.c_str())) << Narrow(failing);
        EXPECT_FALSE(loaded.GoRoot());
    }
    // LoadXML writes a line for broken text but LoadFile does not, so its callers learn of a
    // failure from the result alone.
    EXPECT_TRUE(log.Messages().empty());
}

TYPED_TEST(XmlStoreText, FilesMayDeclareEntitiesWithinABudget) {
    const std::u16string benign = WriteDriveCFile(
        "XmlStore/entity.xml", "<!DOCTYPE R [<!ENTITY model \"KRN-100\">]><R><Model>&model;</Model></R>");
    // LoadFile accepts a document type declaration and expands its entities, while LoadXML refuses
    // the declaration. The two loads therefore cannot share one parser setting.
    ASSERT_TRUE(this->store.LoadFile(benign.c_str()));
    ASSERT_TRUE(this->store.GoRoot());
    EXPECT_EQ(this->TextAt(u"Model"), u"KRN-100");

    // Nothing outside the file is read.
    WriteDriveCFile("XmlStore/secret.txt", "SECRET");
    const std::u16string external = WriteDriveCFile(
        "XmlStore/external.xml", "<!DOCTYPE R [<!ENTITY e SYSTEM \"secret.txt\">]><R><v>&e;</v></R>");
    // Refusing the file and loading it with an empty v are both accepted, so the value is checked
    // only after a successful load.
    if (this->store.LoadFile(external.c_str())) {
        ASSERT_TRUE(this->store.GoRoot());
        EXPECT_EQ(this->TextAt(u"v"), u"");
    }

    // Ten levels of ten references each would stand for ten thousand million characters.
    std::string laughs = "<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) {
            laughs += "&l" + std::to_string(i - 1) + ";";
        }
        laughs += "\">";
    }
    const std::u16string hostile =
        WriteDriveCFile("XmlStore/laughs.xml", "<!DOCTYPE R [" + laughs + "]><R><v>&l10;</v></R>");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(this->store.LoadFile(hostile.c_str()));
    // The time limit matters as much as the refusal: a parser that expanded the text first and
    // gave up late would return false as well.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(this->store.GoRoot());
}

} // namespace
