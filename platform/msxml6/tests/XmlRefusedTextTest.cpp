// The DOM refuses text that XML cannot hold, and wide text that is not well-formed UTF-16, at
// every call that takes text, instead of reporting success and leaving a document that no longer
// loads (or one whose text was silently replaced).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XmlTestSupport.h"
#include "platform/msxml6/xml_schema_cache.h"
#include "platform/text/unicode.h"

namespace {

using namespace xml_test;
using platform::xml::XmlParseError;
using platform::xml::XmlSchemaCache;

using namespace std::string_literals;

const char16_t kEveryKind[] = u"<r a=\"1\"><e>t</e><!--c--><?pi d?><![CDATA[x]]></r>";

// Characters outside XML's character range, and lone surrogates in every position.
const std::vector<std::u16string> kRefusedTexts = {
    u"a\u0001b"s, u"\u0008"s, u"\u001F"s,  u"a\0b"s,    u"\uFFFE"s,
    u"x\uFFFF"s,  u"\xD800"s, u"a\xDBFF"s, u"\xDC00z"s, u"\xDC00\xD800"s,
};

// Every call that puts text into a document, on a document of every kind of node.
struct Setter {
    const char* name;
    HRESULT (*call)(XmlDocument& document, const std::u16string& text);
};

HRESULT SetTextAt(XmlDocument& document, const char16_t* path, const std::u16string& text) {
    XmlNode node = Select(document.AsNode(), path);
    return node ? node.SetText(text) : E_POINTER;
}

const Setter kSetters[] = {
    {"element text", [](XmlDocument& d, const std::u16string& t) { return SetTextAt(d, u"/r/e", t); }},
    {"text node", [](XmlDocument& d, const std::u16string& t) { return SetTextAt(d, u"/r/e/text()", t); }},
    {"attribute node", [](XmlDocument& d, const std::u16string& t) { return SetTextAt(d, u"/r/@a", t); }},
    {"comment", [](XmlDocument& d, const std::u16string& t) { return SetTextAt(d, u"/r/comment()", t); }},
    {"instruction",
     [](XmlDocument& d, const std::u16string& t) { return SetTextAt(d, u"/r/processing-instruction()", t); }},
    {"cdata", [](XmlDocument& d, const std::u16string& t) { return SetTextAt(d, u"/r/text()", t); }},
    {"attribute value",
     [](XmlDocument& d, const std::u16string& t) { return Root(d).SetAttribute(u"b", t); }},
    {"text node made",
     [](XmlDocument& d, const std::u16string& t) {
         XmlNode node;
         const HRESULT hr = d.CreateTextNode(t, node);
         return SUCCEEDED(hr) ? Root(d).AppendChild(node) : hr;
     }},
    {"namespace", [](XmlDocument& d, const std::u16string& t) {
         XmlNode node;
         const HRESULT hr = d.CreateElement(u"n", u"urn:" + t, node);
         return SUCCEEDED(hr) ? Root(d).AppendChild(node) : hr;
     }}};

TEST(XmlRefusedText, CharactersXmlCannotHoldAreRefusedByEverySetter) {
    for (const Setter& setter : kSetters) {
        for (const std::u16string& text : kRefusedTexts) {
            XmlDocument document = Load(kEveryKind);
            EXPECT_EQ(setter.call(document, text), E_INVALIDARG)
                << setter.name << ": " << platform::Utf16ToUtf8(text);
            EXPECT_EQ(XmlOf(Root(document)), kEveryKind) << setter.name;
        }
    }
}

// A comment cannot hold "--", an instruction "?>", and a namespace must be a URI reference without
// "<" or "&" (libxml2 writes namespace declarations without escaping them).
std::u16string AcceptedTextFor(const std::string& setter) {
    if (setter == "comment" || setter == "instruction") {
        return u"x\uD7FF\U0010FFFF ]]> > x";
    }
    if (setter == "cdata") {
        return u"x\t\n \uD7FF\uE000\uFFFD\U00010000\U0010FFFF]]>&<\"'x"; // a CR in it reloads as LF
    }
    if (setter == "namespace") {
        return u"x/y?q='1'#f-._~!$()*+,;=%41";
    }
    return u"x\t\n\r \uD7FF\uE000\uFFFD\U00010000\U0010FFFF]]>&<\"'x";
}

TEST(XmlRefusedText, EveryCharacterXmlHoldsIsTakenAndReloads) {
    for (const Setter& setter : kSetters) {
        SCOPED_TRACE(setter.name);
        XmlDocument document = Load(kEveryKind);
        ASSERT_EQ(setter.call(document, AcceptedTextFor(setter.name)), S_OK);
        const XmlDocument reloaded = Load(XmlOf(document.AsNode()));
        EXPECT_EQ(XmlOf(Root(reloaded)), XmlOf(Root(document)));
    }
    for (const char16_t* uri : {u"urn:a&b", u"urn:<", u"urn:a b", u"urn:\u00e9"}) {
        XmlDocument document = Load(kEveryKind);
        XmlNode element;
        EXPECT_EQ(document.CreateElement(u"e", uri, element), E_INVALIDARG) << platform::Utf16ToUtf8(uri);
    }
    const std::u16string text = AcceptedTextFor("attribute value");
    XmlDocument document = Load(u"<r/>");
    ASSERT_EQ(Root(document).SetAttribute(u"v", text), S_OK);
    std::u16string value;
    ASSERT_EQ(Root(Load(XmlOf(document.AsNode()))).GetAttribute(u"v", value), S_OK);
    EXPECT_TRUE(value == text);
}

TEST(XmlRefusedText, CommentsAndInstructionsRefuseTheirClosingMarkup) {
    const struct {
        const char16_t* path;
        const char16_t* text;
        HRESULT result;
    } cases[] = {
        {u"/r/comment()", u"a--b", E_INVALIDARG},
        {u"/r/comment()", u"a-", E_INVALIDARG},
        {u"/r/comment()", u"-", E_INVALIDARG},
        {u"/r/comment()", u"-a-b", S_OK},
        {u"/r/processing-instruction()", u"a?>b", E_INVALIDARG},
        {u"/r/processing-instruction()", u"a? >b>", S_OK},
        {u"/r/text()", u"a]]>b", S_OK},
    };
    for (const auto& c : cases) {
        XmlDocument document = Load(kEveryKind);
        XmlNode node = Select(document.AsNode(), c.path);
        EXPECT_EQ(node.SetText(c.text), c.result) << platform::Utf16ToUtf8(c.text);
        const XmlDocument reloaded = Load(XmlOf(document.AsNode()));
        if (c.result == S_OK) {
            EXPECT_EQ(TextOf(Select(reloaded.AsNode(), c.path)), c.text) << platform::Utf16ToUtf8(c.text);
        }
    }
}

TEST(XmlRefusedText, NamesThatAreNotXmlNamesAreRefused) {
    XmlDocument document = Load(u"<r/>");
    XmlNode root = Root(document);
    for (const std::u16string& name : {u"a\u0001"s, u"a\xD800"s, u"\xDC00"s, u"a\uFFFE"s, u"xmlns:a"s}) {
        XmlNode element;
        EXPECT_EQ(document.CreateElement(name, u"urn:n", element), E_INVALIDARG)
            << platform::Utf16ToUtf8(name);
        EXPECT_EQ(root.SetAttribute(name, u"v"), E_INVALIDARG) << platform::Utf16ToUtf8(name);
    }
    EXPECT_EQ(XmlOf(root), u"<r/>");
}

// A lone surrogate used to become U+FFFD on the way in, so it found, and loaded, what it never said.
TEST(XmlIllFormedUtf16, IsRefusedWhereTextComesIn) {
    XmlDocument document = Load(u"<r a\uFFFD=\"\uFFFD\"><e>\uFFFD</e></r>");
    const XmlNode root = Root(document);
    std::u16string value;
    XmlNode node;
    XmlNodeList nodes;
    EXPECT_EQ(root.GetAttribute(u"a\xD800", value), E_INVALIDARG);
    EXPECT_EQ(root.GetAttributeNode(u"a\xDC00", node), E_INVALIDARG);
    EXPECT_EQ(root.SelectSingleNode(u"e[. = '\xD800']", node), E_INVALIDARG);
    EXPECT_EQ(root.SelectNodes(u"@*[. = '\xDBFF']", nodes), E_INVALIDARG);
    EXPECT_EQ(XmlNode(root).RemoveAttribute(u"a\xD800"), E_INVALIDARG);
    EXPECT_EQ(XmlOf(root), u"<r a\uFFFD=\"\uFFFD\"><e>\uFFFD</e></r>");

    EXPECT_EQ(document.Save(u"C:\\\xD800.xml"), E_INVALIDARG);
    EXPECT_EQ(document.Load(u"C:\\\xD800.xml"), S_FALSE);
    EXPECT_EQ(document.ParseError().errorCode, E_INVALIDARG);

    XmlSchemaCache cache;
    ASSERT_EQ(XmlSchemaCache::Create(cache), S_OK);
    XmlParseError error;
    const XmlDocument schema =
        Load(u"<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:\uFFFD\"/>");
    EXPECT_EQ(cache.Add(u"urn:\xD800", schema, error), E_INVALIDARG);
    EXPECT_EQ(cache.Length(), 0);
}

TEST(XmlIllFormedUtf16, LoadingItIsAParseErrorWithItsPlace) {
    const struct {
        std::u16string text;
        LONG line;
        LONG column;
    } cases[] = {
        {u"<r>\xD800</r>"s, 1, 4},
        {u"<r>\n<e a=\"x\xDC00\"/></r>"s, 2, 8},
        {u"<r>\n\n<!-- \xDBFF -->x</r>"s, 3, 6},
        {u"<r>\U0001F600</r>\xD83D"s, 1, 10},
    };
    for (const auto& c : cases) {
        XmlDocument document = Load(u"<old/>");
        EXPECT_EQ(document.LoadXml(c.text), S_FALSE);
        const XmlParseError error = document.ParseError();
        EXPECT_TRUE(FAILED(error.errorCode));
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.linePos, c.column);
        EXPECT_FALSE(error.reason.empty());
        XmlNode root;
        EXPECT_EQ(document.GetDocumentElement(root), S_FALSE);
    }
}

TEST(XmlRefusedText, AnElementTakesNoMoreAttributesThanALoadWould) {
    XmlDocument document = Load(u"<r/>");
    XmlNode element;
    ASSERT_EQ(document.CreateElement(u"p:e", u"urn:p", element), S_OK); // declares p
    ASSERT_EQ(Root(document).AppendChild(element), S_OK);
    for (int i = 1; i < 1000; ++i) {
        ASSERT_EQ(element.SetAttribute(platform::Utf8ToUtf16("a" + std::to_string(i)), u""), S_OK) << i;
    }
    EXPECT_EQ(element.SetAttribute(u"a1000", u""), E_FAIL);
    EXPECT_EQ(element.SetAttribute(u"a1", u"replaced"), S_OK);
    const XmlDocument reloaded = Load(XmlOf(document.AsNode()));
    std::u16string value;
    EXPECT_EQ(Select(Root(reloaded), u"*").GetAttribute(u"a1", value), S_OK);
    EXPECT_EQ(value, u"replaced");
}

} // namespace
