// Validating against a schema cache: the schema of the document's namespace, the cache a document
// keeps, schemas that cannot be added as given, and a namespace added again.
#include <gtest/gtest.h>

#include "XmlTestSupport.h"
#include "platform/msxml6/xml_schema_cache.h"
#include "platform/text/unicode.h"

namespace {

using namespace xml_test;
using platform::xml::XmlParseError;
using platform::xml::XmlSchemaCache;

const char16_t kSchema[] = uR"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"
    targetNamespace="urn:s" xmlns="urn:s" elementFormDefault="qualified">
  <xs:element name="a">
    <xs:complexType><xs:sequence>
      <xs:element name="n" type="xs:int" maxOccurs="2"/>
    </xs:sequence></xs:complexType>
  </xs:element>
</xs:schema>)";

XmlSchemaCache CacheWith(const char16_t* namespaceUri, const char16_t* schemaText) {
    XmlSchemaCache cache;
    EXPECT_EQ(XmlSchemaCache::Create(cache), S_OK);
    XmlParseError error;
    EXPECT_EQ(cache.Add(namespaceUri, Load(schemaText), error), S_OK) << platform::Utf16ToUtf8(error.reason);
    return cache;
}

TEST(XmlSchema, ValidatesTheDocumentAgainstTheSchemaOfItsNamespace) {
    const XmlSchemaCache cache = CacheWith(u"urn:s", kSchema);
    const struct {
        const char16_t* document;
        HRESULT result;
        LONG line;
    } cases[] = {
        {u"<a xmlns=\"urn:s\"><n>1</n><n>2</n></a>", S_OK, 0},
        {u"<a xmlns=\"urn:s\">\n<n>x</n></a>", S_FALSE, 2},
        {u"<a xmlns=\"urn:s\"><n>1</n>\n<n>2</n>\n<n>3</n></a>", S_FALSE, 3},
        {u"<a xmlns=\"urn:s\">\n<m/></a>", S_FALSE, 2},
        {u"<a><n>1</n></a>", S_FALSE, 0}, // no schema for the empty namespace
    };
    for (const auto& c : cases) {
        XmlDocument document = Load(c.document);
        document.SetSchemas(cache);
        XmlParseError error;
        EXPECT_EQ(document.Validate(error), c.result) << platform::Utf16ToUtf8(c.document);
        EXPECT_EQ(error.line, c.line) << platform::Utf16ToUtf8(c.document);
        EXPECT_EQ(error.reason.empty(), c.result == S_OK) << platform::Utf16ToUtf8(error.reason);
    }
}

TEST(XmlSchema, TheDocumentKeepsItsCacheAndACacheNeedsOne) {
    XmlDocument document = Load(u"<a xmlns=\"urn:s\"><n>1</n></a>");
    XmlParseError error;
    EXPECT_EQ(document.Validate(error), E_FAIL);
    document.SetSchemas(CacheWith(u"urn:s", kSchema));
    EXPECT_EQ(document.Validate(error), S_OK);
    EXPECT_EQ(document.Schemas().Length(), 1);
}

TEST(XmlSchema, SchemasThatCannotBeAddedAsGiven) {
    const struct {
        const char16_t* namespaceUri;
        const char16_t* schema;
        const char* what;
    } cases[] = {
        {u"urn:other", kSchema, "target namespace differs"},
        {u"", kSchema, "target namespace differs from none"},
        {u"", u"<x/>", "not a schema"},
        {u"",
         u"<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"a\" type=\"xs:nope\"/>"
         u"</xs:schema>",
         "unknown type"},
        {u"",
         u"<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:include schemaLocation=\"o.xsd\"/>"
         u"</xs:schema>",
         "include"},
    };
    for (const auto& c : cases) {
        XmlSchemaCache cache;
        ASSERT_EQ(XmlSchemaCache::Create(cache), S_OK);
        XmlParseError error;
        EXPECT_EQ(cache.Add(c.namespaceUri, Load(c.schema), error), E_FAIL) << c.what;
        EXPECT_FALSE(error.reason.empty()) << c.what;
        EXPECT_EQ(cache.Length(), 0) << c.what;
    }
}

TEST(XmlSchema, AddingANamespaceAgainReplacesItsSchema) {
    XmlSchemaCache cache = CacheWith(u"urn:s", kSchema);
    XmlParseError error;
    ASSERT_EQ(
        cache.Add(u"urn:s",
                  Load(u"<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:s\">"
                       u"<xs:element name=\"a\"/></xs:schema>"),
                  error),
        S_OK);
    EXPECT_EQ(cache.Length(), 1);
    XmlDocument document = Load(u"<a xmlns=\"urn:s\"><anything/></a>");
    document.SetSchemas(cache);
    EXPECT_EQ(document.Validate(error), S_OK);
}

} // namespace
