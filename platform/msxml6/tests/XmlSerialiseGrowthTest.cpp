// Serialising a large node must not copy what it has written over and over: the output grows by
// doubling, so the number of reallocations stays logarithmic in the size of the markup. Counted
// through libxml2's allocation hooks rather than timed.
#include <gtest/gtest.h>
#include <libxml/xmlmemory.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "XmlTestSupport.h"
#include "platform/core/prefix.h"

namespace {

using namespace xml_test;

std::size_t g_reallocations = 0;

void* CountingRealloc(void* block, std::size_t size) {
    ++g_reallocations;
    return std::realloc(block, size);
}

char* CopyText(const char* text) {
    return strdup(text);
}

// libxml2 allocates through the C library here too, so blocks pass freely between the hooks.
class CountedReallocations {
public:
    CountedReallocations() {
        xmlMemGet(&m_free, &m_malloc, &m_realloc, &m_strdup);
        xmlMemSetup(std::free, std::malloc, CountingRealloc, CopyText);
        g_reallocations = 0;
    }
    ~CountedReallocations() { xmlMemSetup(m_free, m_malloc, m_realloc, m_strdup); }
    std::size_t Count() const { return g_reallocations; }

private:
    xmlFreeFunc m_free = nullptr;
    xmlMallocFunc m_malloc = nullptr;
    xmlReallocFunc m_realloc = nullptr;
    xmlStrdupFunc m_strdup = nullptr;
};

constexpr std::size_t kLargeText = 4 * 1024 * 1024;
constexpr std::size_t kFewReallocations = 64;

std::u16string LargeText() {
    // Characters to escape on the way out, and characters outside ASCII.
    std::u16string text;
    text.reserve(kLargeText);
    while (text.size() < kLargeText) {
        text += u"text & <more> \u00e9\u20ac ";
    }
    return text;
}

// The text is given to an element and to an attribute in separate documents: once a large
// attribute has been written, libxml2's own buffer is large and the text after it goes out in
// few pieces, which would hide the growth of the output.
TEST(XmlSerialiseGrowth, ALargeTextOrAttributeIsWrittenWithFewReallocations) {
    std::filesystem::create_directories(platform::PrefixFolder() + "/drive_c/Out");
    const std::u16string text = LargeText();
    for (const bool asAttribute : {false, true}) {
        XmlDocument document = Load(u"<a/>");
        XmlNode root = Root(document);
        ASSERT_EQ(asAttribute ? root.SetAttribute(u"v", text) : root.SetText(text), S_OK);

        std::u16string xml;
        {
            const CountedReallocations reallocations;
            ASSERT_EQ(root.GetXml(xml), S_OK);
            EXPECT_LE(reallocations.Count(), kFewReallocations) << "attribute: " << asAttribute;
        }
        {
            const CountedReallocations reallocations;
            ASSERT_EQ(document.Save(u"C:\\Out\\Large.xml"), S_OK);
            EXPECT_LE(reallocations.Count(), kFewReallocations) << "attribute: " << asAttribute;
        }
        std::u16string value;
        const XmlNode reloaded = Root(Load(xml));
        if (asAttribute) {
            ASSERT_EQ(reloaded.GetAttribute(u"v", value), S_OK);
        } else {
            value = TextOf(reloaded);
        }
        EXPECT_TRUE(value == (asAttribute ? text : TextOf(root))) << "attribute: " << asAttribute;
    }
}

} // namespace
