// The two value flavours: their six conversions, and the same documents and results from both.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "XmlStoreTestSupport.h"

namespace {

using xmlstore_test::TextOf;

// Runs one typed fixture over the std::u16string store and the CComBSTR store, with a new store
// for each test, and then checks in plain tests where the two differ. The conversion methods are
// called directly on the store, without a document, and the cases are mostly about null, empty and
// shared strings. At the end Transcript drives a script of loads, reads and writes through either
// store and turns the outcome into plain text, which is what makes two different value types
// comparable.
template <class Store> class XmlStoreFlavour : public ::testing::Test {
protected:
    Store store;
};

using Flavours = ::testing::Types<MSXML6StoreSTL, MSXML6StoreBSTR>;
TYPED_TEST_SUITE(XmlStoreFlavour, Flavours);

TYPED_TEST(XmlStoreFlavour, IntegerTextBufferIsMadeOnceAndGivenBack) {
    WCHAR* buffer = nullptr;
    this->store.IntToText(&buffer, INT_MIN);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::u16string(buffer), u"-2147483648");
    WCHAR* const first = buffer;
    // The pointer is not null any more, so this call must write into the buffer made before.
    // INT_MIN gives 11 characters, the longest text of an int, so the other values fit too.
    this->store.IntToText(&buffer, INT_MAX);
    EXPECT_EQ(buffer, first);
    EXPECT_EQ(std::u16string(buffer), u"2147483647");
    this->store.IntToText(&buffer, 0);
    EXPECT_EQ(std::u16string(buffer), u"0");
    this->store.FreeIntText(&buffer);
    EXPECT_EQ(buffer, nullptr);
    // The second call finds the null that the first one left and must accept it.
    this->store.FreeIntText(&buffer);
    EXPECT_EQ(buffer, nullptr);
}

TYPED_TEST(XmlStoreFlavour, TextsBecomeHoldersAndValuesBecomeHolders) {
    const WCHAR text[] = u"abc";
    _bstr_t holder;
    this->store.TextToBSTR(holder, text, true);
    ASSERT_NE(holder.GetBSTR(), nullptr);
    EXPECT_NE(holder.GetBSTR(), text);
    EXPECT_EQ(std::u16string(holder), u"abc");

    // The holder's own text is kept as it is; a null text gives a holder without string.
    const BSTR own = holder.GetBSTR();
    // Freeing the old string before copying would leave the argument dangling, because both are
    // the same BSTR.
    EXPECT_EQ(this->store.TextToBSTR(holder, own, true).GetBSTR(), own);
    this->store.TextToBSTR(holder, nullptr, true);
    EXPECT_EQ(holder.GetBSTR(), nullptr);
    // An empty text is not a null one: it gives an allocated BSTR of length 0.
    this->store.TextToBSTR(holder, u"", true);
    ASSERT_NE(holder.GetBSTR(), nullptr);
    EXPECT_EQ(holder.length(), 0u);
}

TEST(XmlStoreFlavourSTL, ConversionsOfWideStrings) {
    MSXML6StoreSTL store;
    std::u16string value = u"old";
    store.AssignText(value, _bstr_t(u""), true);
    EXPECT_EQ(value, u"");
    value = u"old";
    // A std::u16string has no null state, so a holder without string has to clear the old text.
    store.AssignText(value, _bstr_t(), true);
    EXPECT_EQ(value, u"");
    store.AssignText(value, _bstr_t(u"new"), true);
    EXPECT_EQ(value, u"new");

    _bstr_t holder;
    // The count of 3 brings a, the zero and b into the string; without it the constructor would
    // stop at the zero itself.
    store.ValueToBSTR(holder, std::u16string(u"a\0b", 3));
    EXPECT_EQ(holder.length(), 1u); // up to the first zero
    store.ValueToBSTR(holder, std::u16string());
    ASSERT_NE(holder.GetBSTR(), nullptr);
    EXPECT_EQ(holder.length(), 0u);

    bool mustFree = true;
    const std::u16string text = u"12";
    // The value's own pointer comes back, so mustFree has to turn false, or the caller would free
    // memory that the string owns.
    EXPECT_EQ(store.ValueText(text, mustFree), text.c_str());
    EXPECT_FALSE(mustFree);
}

TEST(XmlStoreFlavourBSTR, ConversionsOfBstrs) {
    MSXML6StoreBSTR store;
    WCHAR* buffer = nullptr;
    store.IntToText(&buffer, 7);
    // SysStringLen reads the length stored with a BSTR, so it gives the allocated 32 characters
    // although "7" fills just one.
    EXPECT_EQ(SysStringLen(buffer), 32u);
    store.FreeIntText(&buffer);

    CComBSTR value(u"old");
    store.AssignText(value, _bstr_t(u""), true);
    ASSERT_NE(value.m_str, nullptr);
    EXPECT_EQ(value.Length(), 0u);
    store.AssignText(value, _bstr_t(), true);
    EXPECT_EQ(value.m_str, nullptr);
    store.AssignText(value, _bstr_t(u"new"), true);
    EXPECT_EQ(TextOf(value), u"new");

    // The very string the value holds already is left as it is.
    _bstr_t shared(value.m_str, false);
    const BSTR before = value.m_str;
    store.AssignText(value, shared, true);
    // EXPECT matters here: an ASSERT would return before Detach, and two destructors would free
    // one BSTR.
    EXPECT_EQ(value.m_str, before);
    shared.Detach(); // the value still owns it

    _bstr_t holder(u"x");
    store.ValueToBSTR(holder, CComBSTR());
    EXPECT_EQ(holder.GetBSTR(), nullptr);
    store.ValueToBSTR(holder, CComBSTR(u"abc"));
    EXPECT_EQ(std::u16string(holder), u"abc");

    bool mustFree = true;
    EXPECT_EQ(store.ValueText(CComBSTR(), mustFree), nullptr);
    EXPECT_FALSE(mustFree);
}

// Runs one script of calls and writes down every result and text, whatever the value type.
template <class Store> std::vector<std::u16string> Transcript() {
    Store store;
    std::vector<std::u16string> out;
    auto note = [&](bool result) { out.push_back(result ? u"true" : u"false"); };
    // The text is noted after a successful read alone. An untouched CComBSTR would print as
    // "(none)" and an untouched std::u16string as empty, so noting failures would make equal runs
    // differ.
    auto value = [&](auto read) {
        std::conditional_t<std::is_same_v<Store, MSXML6StoreSTL>, std::u16string, CComBSTR> text{};
        const bool result = read(text);
        note(result);
        if (result) {
            out.push_back(TextOf(text));
        }
    };
    note(store.LoadXML(u"<R><a k=\"\">1</a><b>x</b></R>"));
    note(store.GoRoot());
    value([&](auto& t) { return store.GetTextAt(u"a", t); });
    value([&](auto& t) { return store.GetTextAt(u"missing", t); });
    value([&](auto& t) { return store.GetAttribute(u"k", t); });
    // Counting from '0' turns a result of 0 to 9 into its digit. The text x holds no number, so
    // this is 0 and not the default 5.
    out.push_back(std::u16string(1, static_cast<char16_t>(u'0' + store.GetIntAt(u"b", 5))));
    note(store.SetTextAt(u"c", u"new"));
    note(store.SetIntAt(u"a", -3));
    note(store.SelectNode(u"a"));
    out.push_back(std::u16string(1, static_cast<char16_t>(u'0' + store.GetAttributeInt(u"k", 4))));
    note(store.SetAttributeInt(u"k", 9));
    value([&](auto& t) { return store.GetContextName(t); });
    value([&](auto& t) { return store.GetNodeXML(t); });
    note(store.GoParent());
    note(store.AddElement(u"d"));
    value([&](auto& t) { return store.GetDocumentXML(t); });
    return out;
}

TEST(XmlStoreFlavours, TheSameCallsGiveTheSameDocumentsAndResults) {
    const std::vector<std::u16string> stl = Transcript<MSXML6StoreSTL>();
    EXPECT_EQ(stl, Transcript<MSXML6StoreBSTR>());
    ASSERT_FALSE(stl.empty());
    // Two flavours that failed alike would still compare equal, so the final document is also
    // checked against a literal.
    EXPECT_EQ(stl.back(), u"<R><a k=\"9\">-3</a><b>x</b><c>new</c><d/></R>");
}

} // namespace
