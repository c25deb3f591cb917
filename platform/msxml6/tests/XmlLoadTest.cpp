// Loading texts and files: whitespace-only text, the byte order mark and the declared encoding, the
// declaration, a failure's line and reason, document types refused unless allowed, elements with
// too many attributes, Windows paths and missing files, a file's own encoding, and DTDs that read
// nothing outside the file and whose hostile entities fail quickly.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "XmlTestSupport.h"
#include "platform/text/unicode.h"

namespace {

using namespace xml_test;
using platform::xml::XmlNodeType;
using platform::xml::XmlParseError;

std::string Repeat(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) {
        result += text;
    }
    return result;
}

XmlDocument NewDocument(bool prohibitDtd = true) {
    XmlDocument document;
    EXPECT_EQ(XmlDocument::Create(document), S_OK);
    document.SetProhibitDtd(prohibitDtd);
    return document;
}

TEST(XmlLoad, DropsWhitespaceOnlyTextUnlessPreserved) {
    const struct {
        const char16_t* input;
        const char16_t* root;
    } cases[] = {
        {u"<a>  <b>1</b>\r\n  <c>  </c>\t</a>", u"<a><b>1</b><c/></a>"},
        {u"<a> x <b/> </a>", u"<a> x <b/></a>"},
        {u"<a><![CDATA[  ]]></a>", u"<a><![CDATA[  ]]></a>"},
        {u"<a xml:space=\"preserve\"> <b/> </a>", u"<a xml:space=\"preserve\"> <b/> </a>"},
        {u"<a xml:space=\"preserve\"><b xml:space=\"default\"> </b> </a>",
         u"<a xml:space=\"preserve\"><b xml:space=\"default\"/> </a>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XmlOf(Root(Load(c.input))), c.root) << platform::Utf16ToUtf8(c.input);
    }
}

TEST(XmlLoad, TextDropsByteOrderMarkAndIgnoresDeclaredEncoding) {
    const struct {
        const char16_t* input;
        const char16_t* text;
    } cases[] = {
        {u"\uFEFF<a>x</a>", u"x"},
        {u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\u00e9\u20ac</a>", u"\u00e9\u20ac"},
        {u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<a>\u00e9</a>", u"\u00e9"},
        {u"\uFEFF<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\U0001F600</a>", u"\U0001F600"},
    };
    for (const auto& c : cases) {
        const XmlDocument document = Load(c.input);
        EXPECT_EQ(TextOf(Root(document)), c.text) << platform::Utf16ToUtf8(c.input);
    }
}

TEST(XmlLoad, DeclarationIsNoNodeAndIsNotSerialised) {
    const XmlDocument document = Load(u"<?xml version=\"1.0\"?>\r\n<!--c--><a>x</a>");
    XmlNode first;
    ASSERT_EQ(document.AsNode().GetFirstChild(first), S_OK);
    EXPECT_EQ(first.NodeType(), XmlNodeType::Comment);
    XmlNode second;
    ASSERT_EQ(first.GetNextSibling(second), S_OK);
    EXPECT_EQ(NameOf(second), u"a");
    EXPECT_EQ(XmlOf(second), u"<a>x</a>");
    EXPECT_EQ(XmlOf(document.AsNode()), u"<!--c-->\r\n<a>x</a>\r\n");
}

TEST(XmlLoad, FailureGivesLineAndReasonAndLeavesTheDocumentEmpty) {
    const struct {
        const char16_t* input;
        LONG line;
    } cases[] = {
        {u"<a>\n<b>\n</a>", 3},  {u"", 1}, {u"<a>", 1}, {u"<a/>\n<b/>", 2},
        {u"<a>\n<p:b/></a>", 2}, // undeclared prefix
    };
    for (const auto& c : cases) {
        XmlDocument document = Load(u"<old/>");
        EXPECT_EQ(document.LoadXml(c.input), S_FALSE) << platform::Utf16ToUtf8(c.input);
        const XmlParseError error = document.ParseError();
        EXPECT_TRUE(FAILED(error.errorCode));
        EXPECT_EQ(error.line, c.line) << platform::Utf16ToUtf8(c.input);
        EXPECT_FALSE(error.reason.empty());
        EXPECT_NE(error.reason.back(), u'\n');
        XmlNode root;
        EXPECT_EQ(document.GetDocumentElement(root), S_FALSE);
    }
}

TEST(XmlLoad, TextRefusesADocumentTypeUnlessAllowed) {
    const std::u16string withEntity =
        u"<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY e \"x\">]>\n<a>&e;</a>";
    const std::u16string external = u"<!DOCTYPE a SYSTEM \"http://127.0.0.1:9/a.dtd\"><a/>";

    const struct {
        std::u16string text;
        LONG line;
    } refused[] = {{withEntity, 2}, {external, 1}};
    for (const auto& c : refused) {
        XmlDocument document = NewDocument();
        EXPECT_EQ(document.LoadXml(c.text), S_FALSE);
        EXPECT_EQ(document.ParseError().reason, u"DTD is prohibited.");
        EXPECT_EQ(document.ParseError().line, c.line);
    }

    XmlDocument allowed = NewDocument(false);
    ASSERT_EQ(allowed.LoadXml(withEntity), S_OK);
    EXPECT_EQ(TextOf(Root(allowed)), u"x");
    EXPECT_EQ(XmlOf(Root(allowed)), u"<a>&e;</a>");
    EXPECT_EQ(NewDocument(false).LoadXml(external), S_OK);
}

// A start tag with count attributes a0="" a1="" ...
std::string CrowdedTag(const std::string& name, int count) {
    std::string tag = "<" + name;
    for (int i = 0; i < count; ++i) {
        tag += " a" + std::to_string(i) + "=\"\"";
    }
    return tag + "/>";
}

std::u16string Wide(const std::string& text) {
    return platform::Utf8ToUtf16(text);
}

// The parser checks a tag's attributes pair by pair, so an element with very many of them would
// take minutes; such an element is refused as a parse error before the parser sees it.
TEST(XmlLoad, RefusesAnElementWithTooManyAttributes) {
    const std::string namespaces = "<r xmlns:p=\"urn:p\" p:" + CrowdedTag("x", 1000).substr(3);
    const struct {
        std::string text;
        LONG line; // 0: loads
    } cases[] = {
        {CrowdedTag("r", 1000), 0},
        {"<r>\n" + CrowdedTag("b", 1001) + "</r>", 2},
        {"<r>\n\n" + CrowdedTag("b", 100000) + "</r>", 3}, // about 1 MB
        {namespaces, 1},                                   // a declaration counts as an attribute
        {"<r><!-- " + CrowdedTag("b", 2000) + " --></r>", 0},
        {"<r><![CDATA[" + CrowdedTag("b", 2000) + "]]></r>", 0},
        {"<r><?pi " + CrowdedTag("b", 2000) + "?></r>", 0},
        {"<r v=\"" + std::string(3000, '=') + "\">" + std::string(3000, '=') + "</r>", 0},
    };
    const auto start = std::chrono::steady_clock::now();
    for (const auto& c : cases) {
        XmlDocument document = NewDocument();
        const HRESULT hr = document.LoadXml(Wide(c.text));
        if (c.line == 0) {
            EXPECT_EQ(hr, S_OK) << c.text.substr(0, 60);
            continue;
        }
        EXPECT_EQ(hr, S_FALSE) << c.text.substr(0, 60);
        const XmlParseError error = document.ParseError();
        EXPECT_TRUE(FAILED(error.errorCode));
        EXPECT_EQ(error.line, c.line);
        EXPECT_NE(error.reason.find(u"attributes"), std::u16string::npos);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Files in any encoding, and elements that only an entity's text makes, are held to the same count.
TEST(XmlFileLoad, RefusesAnElementWithTooManyAttributes) {
    const std::string crowded = CrowdedTag("b", 5000);
    std::string utf16 = "\xff\xfe";
    for (const char c : "<r>" + crowded + "</r>") {
        utf16 += c;
        utf16 += '\0';
    }
    std::string inEntity = crowded;
    inEntity.replace(0, 1, "&#60;");
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"Crowded/utf8.xml", "<?xml version=\"1.0\"?>\n<r>" + crowded + "</r>"},
        {"Crowded/utf16.xml", utf16},
        {"Crowded/entity.xml", "<!DOCTYPE r [<!ENTITY e '" + inEntity + "'>]><r>&e;</r>"},
    };
    for (const auto& c : cases) {
        XmlDocument document = NewDocument(false);
        EXPECT_EQ(document.Load(WriteDriveCFile(c.name, c.content)), S_FALSE) << c.name;
        EXPECT_NE(document.ParseError().reason.find(u"attributes"), std::u16string::npos) << c.name;
    }
}

TEST(XmlFileLoad, TakesWindowsPathsAndReportsAMissingFile) {
    WriteDriveCFile("Data/Settings.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\xc3\xa9</a>\n");
    XmlDocument document = NewDocument(false);
    ASSERT_EQ(document.Load(u"c:\\DATA\\settings.XML"), S_OK);
    EXPECT_EQ(TextOf(Root(document)), u"\u00e9");
    EXPECT_EQ(document.ParseError().errorCode, S_OK);

    EXPECT_EQ(document.Load(u"C:\\Data\\Missing.xml"), S_FALSE);
    EXPECT_EQ(document.ParseError().errorCode, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(document.ParseError().reason.empty());
    XmlNode root;
    EXPECT_EQ(document.GetDocumentElement(root), S_FALSE);

    EXPECT_EQ(document.Load(u"C:\\Data"), S_FALSE);
    EXPECT_EQ(document.Load(u"Q:\\elsewhere.xml"), S_FALSE);
}

TEST(XmlFileLoad, ReadsTheFilesOwnEncoding) {
    const char utf16Bytes[] = "\xff\xfe<\0a\0>\0\xe9\0<\0/\0a\0>\0";
    const std::string utf16(utf16Bytes, sizeof utf16Bytes - 1);
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe9</a>";
    for (const auto& [name, bytes] : {std::pair{"Utf16.xml", utf16}, std::pair{"Latin1.xml", latin1}}) {
        XmlDocument document = NewDocument();
        ASSERT_EQ(document.Load(WriteDriveCFile(name, bytes)), S_OK) << name;
        EXPECT_EQ(TextOf(Root(document)), u"\u00e9") << name;
    }
}

TEST(XmlFileLoad, ADtdNeverReadsAnythingOutsideTheFile) {
    WriteDriveCFile("Dtd/secret.txt", "SECRET");
    WriteDriveCFile("Dtd/ext.dtd", "<!ENTITY e \"FROMDTD\">");
    const struct {
        const char* name;
        const char* content;
    } cases[] = {
        {"Dtd/xxe.xml", "<!DOCTYPE r [<!ENTITY e SYSTEM \"secret.txt\">]><r>&e;</r>"},
        {"Dtd/xxeattr.xml", "<!DOCTYPE r [<!ENTITY e SYSTEM \"secret.txt\">]><r a=\"&e;\"/>"},
        {"Dtd/pe.xml", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"ext.dtd\"> %p;]><r>&e;</r>"},
        {"Dtd/subset.xml", "<!DOCTYPE r SYSTEM \"ext.dtd\"><r>&e;</r>"},
        {"Dtd/net.xml", "<!DOCTYPE r [<!ENTITY e SYSTEM \"http://127.0.0.1:9/x\">]><r>&e;</r>"},
    };
    for (const auto& c : cases) {
        XmlDocument document = NewDocument(false);
        if (document.Load(WriteDriveCFile(c.name, c.content)) != S_OK) {
            continue; // refusing the file is as good as not reading outside it
        }
        const std::u16string xml = XmlOf(document.AsNode());
        std::u16string attribute;
        Root(document).GetAttribute(u"a", attribute);
        EXPECT_EQ(TextOf(Root(document)) + attribute, u"") << c.name;
        EXPECT_EQ(xml.find(u"SECRET"), std::u16string::npos) << c.name;
        EXPECT_EQ(xml.find(u"FROMDTD"), std::u16string::npos) << c.name;
    }
}

TEST(XmlFileLoad, HostileEntityDeclarationsFailQuickly) {
    std::string laughs = "<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        laughs +=
            "<!ENTITY l" + std::to_string(i) + " \"" + Repeat("&l" + std::to_string(i - 1) + ";", 10) + "\">";
    }
    const std::string big = "<!ENTITY a \"" + std::string(50000, 'x') + "\">";
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"Hostile/laughs.xml", "<!DOCTYPE r [" + laughs + "]><r>&l9;</r>"},
        {"Hostile/content.xml", "<!DOCTYPE r [" + big + "]><r>" + Repeat("&a;", 20000) + "</r>"},
        {"Hostile/attribute.xml", "<!DOCTYPE r [" + big + "]><r v=\"" + Repeat("&a;", 20000) + "\"/>"},
        {"Hostile/nested.xml",
         "<!DOCTYPE r [" + big + "<!ENTITY b \"&a;\">]><r>" + Repeat("<i>&b;</i>", 20000) + "</r>"},
        {"Hostile/parameter.xml", "<!DOCTYPE r [\n<!ENTITY % p \"<!ENTITY x '" + std::string(50000, 'y') +
                                      "'>\">\n" + Repeat("%p;\n", 20000) + "]><r/>"},
    };
    const auto start = std::chrono::steady_clock::now();
    for (const auto& c : cases) {
        XmlDocument document = NewDocument(false);
        EXPECT_EQ(document.Load(WriteDriveCFile(c.name, c.content)), S_FALSE) << c.name;
        EXPECT_FALSE(document.ParseError().reason.empty());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // Ordinary use of entities stays well inside the budget.
    XmlDocument document = NewDocument(false);
    ASSERT_EQ(document.Load(WriteDriveCFile("Hostile/benign.xml",
                                            "<!DOCTYPE r [<!ENTITY a \"" + std::string(1000, 'x') +
                                                "\">]><r v=\"&a;\">" + Repeat("&a;", 100) + "</r>")),
              S_OK);
    EXPECT_EQ(TextOf(Root(document)).size(), 100000u);
    std::u16string value;
    EXPECT_EQ(Root(document).GetAttribute(u"v", value), S_OK);
    EXPECT_EQ(value.size(), 1000u);
}

} // namespace
