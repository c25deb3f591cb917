// Schemas and validation of the store, and the lines their failures write.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "XmlStoreTestSupport.h"

namespace {

using xmlstore_test::Narrow;
using xmlstore_test::PublishedLog;

const char16_t kNamespace[] = u"urn:krn:test";
const char16_t kSchema[] =
    u"<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:krn:test\""
    u" elementFormDefault=\"qualified\"><xs:element name=\"R\"><xs:complexType><xs:sequence>"
    u"<xs:element name=\"n\" type=\"xs:int\"/></xs:sequence></xs:complexType></xs:element>"
    u"</xs:schema>";
const char16_t kValid[] = u"<R xmlns=\"urn:krn:test\"><n>5</n></R>";
const char16_t kInvalid[] = u"<R xmlns=\"urn:krn:test\">\n<n>five</n></R>";

// Makes its first documents as usual and fails from the given one on, and may lack a schema cache.
class FailingStore : public MSXML6StoreSTL {
public:
    FailingStore(int documentsBeforeFailure, bool cacheFails)
        : m_DocumentsLeft(documentsBeforeFailure), m_bCacheFails(cacheFails) {}

protected:
    HRESULT CreateDocument(platform::xml::XmlDocument& document) override {
        return m_DocumentsLeft-- > 0 ? MSXML6StoreSTL::CreateDocument(document) : E_OUTOFMEMORY;
    }
    HRESULT CreateSchemaCache(platform::xml::XmlSchemaCache& cache) override {
        return m_bCacheFails ? static_cast<HRESULT>(0x80040154) : MSXML6StoreSTL::CreateSchemaCache(cache);
    }

private:
    int m_DocumentsLeft;
    bool m_bCacheFails;
};

TEST(XmlStoreSchema, ValidatesTheLoadedDocument) {
    PublishedLog<MSXML6StoreSTL> log;
    MSXML6StoreSTL store;
    ASSERT_TRUE(store.LoadXML(kValid));
    EXPECT_FALSE(store.Validate()); // no cache yet
    ASSERT_TRUE(store.AddSchema(kNamespace, kSchema));
    EXPECT_TRUE(store.Validate());
    EXPECT_TRUE(log.Messages().empty());

    // An invalid value: one parse-error line with its line number.
    ASSERT_TRUE(store.GoRoot());
    ASSERT_TRUE(store.SetTextAt(u"*", u"five"));
    EXPECT_FALSE(store.Validate());
    const auto lines = log.Log().Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].feature, u"MSXML6StoreSTL");
    EXPECT_TRUE(lines[0].message.starts_with(u"Parse error in line 1: ")) << Narrow(lines[0].message);

    log.Log().Clear();
    ASSERT_TRUE(store.AddSchema(kNamespace, kSchema));
    ASSERT_TRUE(store.LoadXML(kInvalid));
    EXPECT_FALSE(store.Validate()); // the load dropped the cache: no line, nothing to check against
    ASSERT_TRUE(store.AddSchema(kNamespace, kSchema));
    EXPECT_FALSE(store.Validate());
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_TRUE(log.Messages()[0].starts_with(u"Parse error in line 2: ")) << Narrow(log.Messages()[0]);
}

TEST(XmlStoreSchema, RemoveSchemasNeedsACache) {
    MSXML6StoreSTL empty;
    EXPECT_FALSE(empty.AddSchema(kNamespace, kSchema));
    EXPECT_FALSE(empty.RemoveSchemas());
    EXPECT_FALSE(empty.Validate());

    MSXML6StoreSTL store;
    ASSERT_TRUE(store.LoadXML(kValid));
    EXPECT_FALSE(store.RemoveSchemas());
    ASSERT_TRUE(store.AddSchema(kNamespace, kSchema));
    EXPECT_TRUE(store.RemoveSchemas());
    EXPECT_FALSE(store.RemoveSchemas());
    EXPECT_FALSE(store.Validate());
}

TEST(XmlStoreSchema, SchemasThatCannotBeAddedAreLogged) {
    const struct {
        const char16_t* namespaceUri;
        const char16_t* schema;
        const char16_t* lineStart;
    } cases[] = {
        {kNamespace, u"<xs:schema", u"Parse error in line 1: "},
        {kNamespace, nullptr, u"Parse error in line "},
        {u"urn:other", kSchema, u"Parse error in urn:other: "},
        {kNamespace, u"<notASchema/>", u"Parse error in urn:krn:test: "},
    };
    for (const auto& c : cases) {
        PublishedLog<MSXML6StoreSTL> log;
        MSXML6StoreSTL store;
        ASSERT_TRUE(store.LoadXML(kValid));
        EXPECT_FALSE(store.AddSchema(c.namespaceUri, c.schema)) << Narrow(c.lineStart);
        const auto messages = log.Messages();
        ASSERT_EQ(messages.size(), 1u) << Narrow(c.lineStart);
        EXPECT_TRUE(messages[0].starts_with(c.lineStart)) << Narrow(messages[0]);
        EXPECT_TRUE(messages[0].ends_with(u"\n")) << Narrow(messages[0]);
        // The cache was made and stays, empty, for later schemas.
        EXPECT_TRUE(store.AddSchema(kNamespace, kSchema));
        EXPECT_TRUE(store.Validate());
    }
}

TEST(XmlStoreSchema, ObjectsThatCannotBeMadeAreLogged) {
    PublishedLog<MSXML6StoreSTL> log;
    FailingStore noCache(10, true);
    ASSERT_TRUE(noCache.LoadXML(kValid));
    EXPECT_FALSE(noCache.AddSchema(kNamespace, kSchema));
    EXPECT_FALSE(noCache.Validate());

    FailingStore noSchemaDocument(1, false);
    ASSERT_TRUE(noSchemaDocument.LoadXML(kValid));
    EXPECT_FALSE(noSchemaDocument.AddSchema(kNamespace, kSchema));

    const auto messages = log.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], u"MSXML6StoreTmpl::AddSchema failed, hr=80040154\n");
    EXPECT_EQ(messages[1], u"MSXML6Store::Initialize failed, hr=8007000e\n");

    // The cache was made before the schema document failed; it holds nothing to validate with.
    EXPECT_FALSE(noSchemaDocument.Validate());
    ASSERT_EQ(log.Messages().size(), 3u);
    EXPECT_TRUE(log.Messages()[2].starts_with(u"Parse error in line ")) << Narrow(log.Messages()[2]);
}

// A parse error logged while another thread publishes and withdraws the log object: the line is
// written through one fetch of the object, or not at all.
TEST(XmlStoreSchema, ParseErrorLinesWhileTheLogObjectComesAndGoes) {
    testing_support::FakeLogObject log;
    testing_support::SetFeatureLevels(log, u"MSXML6StoreSTL", LogEntryError, 0);
    std::atomic<bool> done{false};
    std::thread toggler([&] {
        while (!done.load()) {
            GetProcessLogObject()->Set(&log);
            GetProcessLogObject()->Set(nullptr);
        }
    });
    MSXML6StoreSTL store;
    for (int i = 0; i < 3000; ++i) {
        EXPECT_FALSE(store.LoadXML(u"<R><unclosed></R>"));
    }
    done = true;
    toggler.join();
    EXPECT_TRUE(GetProcessLogObject()->Withdraw(nullptr, 1000));
}

} // namespace
