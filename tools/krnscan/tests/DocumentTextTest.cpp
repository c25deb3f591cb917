// A settings document's bytes in each form the driver's documents come in read as the same text,
// and bytes of no such form are refused with where they go wrong.
#include <gtest/gtest.h>

#include <string>

#include "tools/krnscan/DocumentText.h"

namespace krnscan {
namespace {

// "<Scanner>é€𝄞</Scanner>" in each encoding, byte by byte.
const std::u16string kText = u"<Scanner>\u00E9\u20AC\U0001D11E</Scanner>";

std::string Utf16Bytes(const std::u16string& text, bool bigEndian) {
    std::string bytes;
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

const std::string kUtf8 = "<Scanner>\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E</Scanner>";

TEST(DocumentTextTest, EveryFormOfTheDriversDocumentsReadsAsTheSameText) {
    const std::pair<const char*, std::string> forms[] = {
        {"UTF-8", kUtf8},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + kUtf8},
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + kUtf8},
        {"UTF-16LE with a byte-order mark", "\xFF\xFE" + Utf16Bytes(kText, false)},
        {"UTF-16BE with a byte-order mark", "\xFE\xFF" + Utf16Bytes(kText, true)},
        {"UTF-16LE", Utf16Bytes(kText, false)},
        {"UTF-16BE", Utf16Bytes(kText, true)},
    };
    for (const auto& [form, bytes] : forms) {
        SCOPED_TRACE(form);
        std::string reason;
        const std::optional<std::u16string> text = DecodeDocument(bytes, &reason);
        ASSERT_TRUE(text) << reason;
        const std::u16string declaration = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>";
        EXPECT_EQ(text->rfind(declaration, 0) == 0 ? text->substr(declaration.size()) : *text, kText);
    }
}

TEST(DocumentTextTest, BytesOfNoSuchFormAreRefusedWithWhereTheyGoWrong) {
    const std::pair<std::string, const char*> cases[] = {
        {"<S>\xE9</S>", "is neither UTF-8 nor UTF-16 text: byte 3 is no part of a UTF-8 character"},
        // An overlong '<', a surrogate written as UTF-8, a character cut off at the end.
        {"<S>\xC0\xBC</S>", "is neither UTF-8 nor UTF-16 text: byte 3 is no part of a UTF-8 character"},
        {"<S>\xED\xA0\x80</S>", "is neither UTF-8 nor UTF-16 text: byte 3 is no part of a UTF-8 character"},
        {"<S>\xE2\x82", "is neither UTF-8 nor UTF-16 text: byte 3 is no part of a UTF-8 character"},
        {std::string("\xFF\xFE<\0S\0>", 7), "is not UTF-16 text: it ends inside a character"},
        {std::string("\xFF\xFE<\0S\0\x00\xD8>\0", 10),
         "is not UTF-16 text: byte 6 starts half a surrogate pair"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><S>\xE9</S>",
         "declares the encoding \"ISO-8859-1\": a settings document is UTF-8 or UTF-16"},
        {"\xFF\xFE" + Utf16Bytes(u"<?xml version='1.0' encoding='UCS-4'?><S/>", false),
         "declares the encoding \"UCS-4\": a settings document is UTF-8 or UTF-16"},
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(expected);
        std::string reason;
        EXPECT_FALSE(DecodeDocument(bytes, &reason));
        EXPECT_EQ(reason, expected);
    }
}

} // namespace
} // namespace krnscan
