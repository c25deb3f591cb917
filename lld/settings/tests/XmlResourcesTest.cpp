// LoadXmlResource: the text after the mark up to the first null, from the module given, and a null text
// filled.
#include <gtest/gtest.h>

#include <string>

#include "lld/settings/model/XmlResources.h"

namespace {

const std::u16string kUnchanged = u"previous text";

struct LoadCase {
    const char* what;
    UINT id;
    bool loads;
    std::u16string text; // the answer when it loads
};

TEST(LoadXmlResource, TakesTheTextAfterTheMarkUpToTheFirstNull) {
    const LoadCase cases[] = {
        {"marked", 200, true, u"<Scanner Name=\"A\"/>"},
        {"text ends at the first U+0000", 203, true, u"<A/>"},
        {"only the mark", 204, true, u""},
        {"a half unit at the end", 205, true, u"<A/>A"},
        {"no mark", 201, false, {}},
        {"big-endian mark", 202, false, {}},
        {"shorter than the mark", 206, false, {}},
        {"not of type XML", 207, false, {}},
        {"missing", 299, false, {}},
        {"id beyond 16 bits", 0x100C8, false, {}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        CComBSTR text(kUnchanged);
        const bool loaded = LoadXmlResource(nullptr, text, c.id);
        EXPECT_EQ(loaded, c.loads);
        ASSERT_TRUE(text.m_str != nullptr);
        EXPECT_EQ(std::u16string(text.m_str, text.Length()), c.loads ? c.text : kUnchanged);
    }
}

TEST(LoadXmlResource, AnswersFromTheGivenModuleAndFillsANullText) {
    CComBSTR text;
    ASSERT_TRUE(LoadXmlResource(GetModuleHandleW(nullptr), text, 200));
    EXPECT_EQ(std::u16string(text.m_str), u"<Scanner Name=\"A\"/>");

    // A module without resources: the libplatform module holds none.
    CComBSTR untouched;
    const HMODULE platform = platform::ModuleFromAddress(reinterpret_cast<const void*>(&FindResourceW));
    ASSERT_NE(platform, nullptr);
    EXPECT_FALSE(LoadXmlResource(platform, untouched, 200));
    EXPECT_TRUE(untouched.m_str == nullptr);
}

} // namespace
