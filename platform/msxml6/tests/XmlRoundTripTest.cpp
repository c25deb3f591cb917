// Whatever a caller does through the DOM, a call either is refused or leaves a document that
// serialises and loads again. Documents are built here from random calls with hostile texts, names
// and namespaces; the seed is fixed, so a failure repeats.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "XmlTestSupport.h"
#include "platform/text/unicode.h"

namespace {

using namespace xml_test;
using namespace std::string_literals;

class RandomCalls {
public:
    explicit RandomCalls(unsigned seed) : m_random(seed) {}

    // Builds on the document with one random call; the DOM's answer does not matter here.
    void Call(XmlDocument& document) {
        XmlNodeList all;
        ASSERT_EQ(document.AsNode().SelectNodes(u"//node() | //@*", all), S_OK);
        XmlNode target;
        all.Item(Pick(all.Length()), target);
        XmlNode made;
        switch (Pick(6)) {
        case 0:
            if (SUCCEEDED(document.CreateElement(Name(), Namespace(), made))) {
                target.AppendChild(made);
            }
            break;
        case 1:
            target.SetAttribute(Name(), Text());
            break;
        case 2:
            target.SetText(Text());
            break;
        case 3:
            if (SUCCEEDED(document.CreateTextNode(Text(), made))) {
                target.AppendChild(made);
            }
            break;
        case 4:
            target.RemoveAttribute(Name());
            break;
        default:
            if (XmlNode parent;
                target.GetParentNode(parent) == S_OK && target.NodeType() != XmlNodeType::Element) {
                parent.RemoveChild(target);
            }
            break;
        }
    }

private:
    using XmlNodeType = platform::xml::XmlNodeType;

    LONG Pick(LONG count) {
        return count > 0 ? std::uniform_int_distribution<LONG>(0, count - 1)(m_random) : 0;
    }

    template <class T> const T& OneOf(const std::vector<T>& choices) {
        return choices[static_cast<std::size_t>(Pick(static_cast<LONG>(choices.size())))];
    }

    std::u16string Text() {
        static const std::vector<std::u16string> pieces = {
            u"a"s,      u" "s,          u"\t"s,     u"\n"s,     u"\r"s,     u"&"s,      u"<"s,
            u">"s,      u"\""s,         u"'"s,      u"-"s,      u"--"s,     u"?>"s,     u"]]>"s,
            u"\u0001"s, u"\0"s,         u"\xD800"s, u"\xDC00"s, u"\uFFFE"s, u"\uFFFF"s, u"\uFFFD"s,
            u"\u00e9"s, u"\U0001F600"s, u":"s,      u"&amp;"s,  u"&#1;"s,   u"/"s,      u"="s,
        };
        std::u16string text;
        for (LONG count = Pick(8); count > 0; --count) {
            text += OneOf(pieces);
        }
        return text;
    }

    std::u16string Name() {
        static const std::vector<std::u16string> names = {
            u"a"s,     u"b"s,       u"p:a"s, u"q:a"s,     u"x:a"s,           u"xml:lang"s,
            u"xmlns"s, u"xmlns:p"s, u"1a"s,  u"a\xD800"s, u"\u00e9t\u00e9"s, u"a-b.c"s,
            u":a"s,    u"a:"s,      u""s,    u"a b"s,     u"a\u0001"s,       u"xml:a"s,
        };
        return Pick(8) == 0 ? Text() : OneOf(names);
    }

    std::u16string Namespace() {
        static const std::vector<std::u16string> uris = {
            u""s,
            u"urn:p"s,
            u"urn:q"s,
            u"http://www.w3.org/XML/1998/namespace"s,
            u"http://www.w3.org/2000/xmlns/"s,
            u"urn:a&b"s,
            u"urn:a b"s,
            u"rel"s,
        };
        return Pick(4) == 0 ? u"urn:" + Text() : OneOf(uris);
    }

    std::mt19937 m_random;
};

TEST(XmlRoundTrip, ADocumentBuiltThroughAcceptedCallsLoadsAgain) {
    for (unsigned seed = 1; seed <= 500; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        XmlDocument document =
            Load(u"<r xmlns:p=\"urn:p\" xmlns:x=\"urn:p\" a=\"1\"><e>t</e><!--c--><?pi d?><![CDATA[x]]></r>");
        RandomCalls calls(seed);
        for (int call = 0; call < 40; ++call) {
            calls.Call(document);
        }
        const std::u16string xml = XmlOf(document.AsNode());
        XmlDocument reloaded;
        ASSERT_EQ(XmlDocument::Create(reloaded), S_OK);
        ASSERT_EQ(reloaded.LoadXml(xml), S_OK) << platform::Utf16ToUtf8(reloaded.ParseError().reason) << "\n"
                                               << platform::Utf16ToUtf8(xml);
        // Only whitespace-only text may be lost on the way; what loaded once loads the same again.
        const std::u16string again = XmlOf(reloaded.AsNode());
        EXPECT_EQ(XmlOf(Load(again).AsNode()), again);
    }
}

} // namespace
