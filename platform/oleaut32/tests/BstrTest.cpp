// BSTRs and their holders: null and empty apart, lengths and embedded zeros, CComBSTR's ownership and
// _bstr_t's sharing.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/atl/ccombstr.h"
#include "platform/comsupp/bstr_t.h"
#include "platform/oleaut32/bstr.h"

namespace {

TEST(Bstr, NullAndEmptyAreDistinct) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);

    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    // An empty BSTR has no characters but still has its terminator to read.
    EXPECT_EQ(empty[0], u'\0');
    SysFreeString(empty);
    SysFreeString(nullptr);
}

TEST(Bstr, LengthsAndEmbeddedZeros) {
    // The length is passed explicitly because SysAllocString would stop at the embedded zero and
    // give one character.
    BSTR text = SysAllocStringLen(u"a\0b", 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(SysStringByteLen(text), 6u);
    EXPECT_EQ(text[3], u'\0');
    SysFreeString(text);

    BSTR zeroed = SysAllocStringLen(nullptr, 4);
    ASSERT_NE(zeroed, nullptr);
    // The bound is inclusive on purpose: index 4 is the terminator after the four zeroed
    // characters.
    for (int i = 0; i <= 4; ++i) {
        EXPECT_EQ(zeroed[i], u'\0');
    }
    SysFreeString(zeroed);

    BSTR bytes = SysAllocStringByteLen("abc", 3);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    // Three bytes hold one whole two-byte character; the division drops the odd byte.
    EXPECT_EQ(SysStringLen(bytes), 1u);
    EXPECT_EQ(std::memcmp(bytes, "abc", 3), 0);
    SysFreeString(bytes);
}

TEST(BstrHolders, CComBstrOwnsAndCopies) {
    CComBSTR null;
    EXPECT_TRUE(!null);
    CComBSTR text(u"Scanner");
    CComBSTR copy = text;
    // Different pointers mean the copy has its own text, so the Append below cannot change the
    // original.
    EXPECT_NE(copy.m_str, text.m_str);
    EXPECT_TRUE(copy == text);
    EXPECT_EQ(copy.Append(u"/Enum"), S_OK);
    EXPECT_EQ(std::u16string(copy.m_str, copy.Length()), u"Scanner/Enum");

    // Detach gives up ownership and Attach passes it to another holder, so the test does not free
    // the string itself. Its length is 7 + 5 = 12.
    BSTR detached = copy.Detach();
    EXPECT_EQ(copy.m_str, nullptr);
    CComBSTR attached;
    attached.Attach(detached);
    EXPECT_EQ(attached.Length(), 12u);

    CComBSTR empty(u"");
    // The test for null looks at the pointer, not the length, so an empty string is neither null
    // nor equal to null.
    EXPECT_FALSE(!empty);
    EXPECT_FALSE(empty == null);
}

TEST(BstrHolders, BstrTSharesAndDetachesSafely) {
    _bstr_t a(u"text");
    _bstr_t b = a;
    EXPECT_EQ(a.GetBSTR(), b.GetBSTR());
    BSTR owned = b.Detach();
    EXPECT_EQ(std::u16string(owned), u"text");
    // The text was shared with a, so Detach has to give b's caller a separate string that can be
    // freed without harming a.
    EXPECT_NE(owned, a.GetBSTR());
    SysFreeString(owned);

    // Built from narrow text: the one byte 0xE9 becomes the one character U+00E9, which brings the
    // length to 5.
    a += _bstr_t("\xe9");
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(a)), u"text\u00e9");
    EXPECT_EQ(a.length(), 5u);
    EXPECT_EQ(static_cast<const WCHAR*>(_bstr_t()), nullptr);

    const _com_error error(E_OUTOFMEMORY);
    EXPECT_EQ(error.Error(), E_OUTOFMEMORY);
    EXPECT_EQ(error.Description().length(), 0u);
}

} // namespace
