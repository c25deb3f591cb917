// The checked one-pass conversion (which an XML load uses) must agree with the platform's conversion and its
// check for lone surrogates, also when one buffer takes text after text.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/unicode.h"

namespace {

TEST(Utf16ToUtf8Checked, AgreesWithThePlainConversionAndTheSurrogateCheck) {
    const std::u16string cases[] = {
        u"",
        u"<Result><Page>1</Page></Result>",
        std::u16string(u"\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFD\uFFFF"),
        u"a\U0001F600b\U0010FFFF",
        std::u16string(1, u'\xD800'),                        // high surrogate at the end
        u"ab" + std::u16string(1, u'\xDC00') + u"cd",        // low surrogate alone
        std::u16string(u"\xDC00\xD800"),                     // a pair the wrong way round
        u"\U0001F600" + std::u16string(1, u'\xDBFF') + u"x", // a pair, then a high one alone
    };
    std::string reused(100, 'x');
    for (const std::u16string& text : cases) {
        const std::string label = std::to_string(text.size()) + " units";
        const std::size_t lone = platform::FindLoneSurrogate(text);
        EXPECT_EQ(platform::Utf16ToUtf8Checked(text, reused), lone) << label;
        if (lone == std::u16string::npos) {
            EXPECT_EQ(reused, platform::Utf16ToUtf8(text)) << label;
        } else {
            EXPECT_TRUE(reused.empty()) << label;
        }
    }
}

} // namespace
