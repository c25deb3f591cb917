// The Operation text of a Read against the document it stands for: Results kept as text and
// Results copied into the document give the same text, byte for byte, whatever their form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hal/service/scanner/transfer/OperationText.h"
#include "platform/text/unicode.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

namespace halsvc_scanner_tests {
namespace {

// The text the Operation document has after copies of these Results, as the transfer made it
// before it kept Results as text.
std::u16string ByCopies(const std::vector<std::u16string>& results) {
    MSXML6StoreSTL operation;
    MSXML6StoreSTL result;
    EXPECT_TRUE(operation.LoadXML(u"<Operation/>"));
    for (const std::u16string& text : results) {
        EXPECT_TRUE(result.LoadXML(text.c_str()) && result.GoRoot()) << platform::Utf16ToUtf8(text);
        EXPECT_TRUE(operation.GoRoot() && operation.AppendCopy(&result));
    }
    std::u16string text;
    EXPECT_TRUE(operation.GetDocumentXML(text));
    return text;
}

std::u16string ByOperationText(const std::vector<std::u16string>& results) {
    MSXML6StoreSTL operation;
    MSXML6StoreSTL result;
    EXPECT_TRUE(operation.LoadXML(u"<Operation/>"));
    COperationText kept(operation);
    for (const std::u16string& text : results) {
        EXPECT_TRUE(result.LoadXML(text.c_str()) && result.GoRoot());
        EXPECT_TRUE(kept.Append(text, result));
    }
    std::u16string text;
    EXPECT_TRUE(kept.Text(text));
    return text;
}

TEST(OperationTextTest, EveryFormOfResultGivesTheTextItsCopiesGive) {
    const std::u16string chunk =
        u"<Result><Address><Page>1</Page><Side>Front</Side></Address><Format><Pixels>RGB</Pixels>"
        u"<Alignment>1</Alignment></Format><Empty/><Description>Paper jam, 'feeder' \"A\"</Description>"
        u"</Result>";
    struct Case {
        const char* what;
        std::u16string text;
        bool bKeptAsText;
    } const cases[] = {
        {"the driver's form", chunk, true},
        {"an empty root", u"<Result/>", true},
        {"mixed content", u"<Result>a<B>b</B> c</Result>", true},
        {"an attribute", u"<Result a=\"1\"><B>x</B></Result>", false},
        {"start and end tag around nothing", u"<Result><B></B></Result>", false},
        {"a blank text", u"<Result><B> </B></Result>", false},
        {"blanks between elements", u"<Result> <B>x</B></Result>", false},
        {"a line break", u"<Result><B>x\ny</B></Result>", false},
        {"a reference", u"<Result><B>a&amp;b</B></Result>", false},
        {"a character reference", u"<Result><B>&#65;</B></Result>", false},
        {"a greater-than sign", u"<Result><B>a>b</B></Result>", false},
        {"a declaration", u"<?xml version=\"1.0\"?><Result/>", false},
        {"a comment", u"<Result><!--c--><B>x</B></Result>", false},
        {"CDATA", u"<Result><![CDATA[x]]></Result>", false},
        {"text after the root", u"<Result/>\r\n", false},
        {"blanks in a tag", u"<Result ><B>x</B ></Result>", false},
        {"a namespace", u"<Result xmlns=\"urn:x\"><B>x</B></Result>", false},
        {"a prefixed name", u"<r:Result xmlns:r=\"urn:x\"/>", false},
        {"a letter beyond ASCII", u"<Result><B>\u00e9</B></Result>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(COperationText::WrittenBackUnchanged(c.text), c.bKeptAsText);
        // Alone, and between Results kept as text: before it (moved into the document) and after.
        EXPECT_EQ(ByOperationText({c.text}), ByCopies({c.text}));
        EXPECT_EQ(ByOperationText({chunk, c.text, chunk}), ByCopies({chunk, c.text, chunk}));
    }
    EXPECT_EQ(ByOperationText({}), u"<Operation/>");
    EXPECT_EQ(ByOperationText({chunk, chunk}), u"<Operation>" + chunk + chunk + u"</Operation>");
}

} // namespace
} // namespace halsvc_scanner_tests
