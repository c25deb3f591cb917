// VARIANT ownership: what VariantClear frees and VariantCopy duplicates, by type.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/ole32/unknown.h"
#include "platform/oleaut32/variant.h"
#include "testing/com/TestObjects.h"

namespace {

TEST(VariantTest, PlainNumbersCopyAsTheyAre) {
    struct Case {
        VARTYPE vt;
        LONGLONG value;
    };
    const Case cases[] = {{VT_I4, -5}, {VT_UI4, 0xFFFFFFFF}, {VT_I8, 0x123456789ABCLL}, {VT_EMPTY, 0}};
    for (const Case& c : cases) {
        VARIANT source;
        VariantInit(&source);
        source.vt = c.vt;
        source.llVal = c.value;
        VARIANT copy;
        VariantInit(&copy);
        ASSERT_EQ(VariantCopy(&copy, &source), S_OK) << c.vt;
        EXPECT_EQ(copy.vt, c.vt);
        EXPECT_EQ(copy.llVal, c.value);
        EXPECT_EQ(VariantClear(&copy), S_OK);
        EXPECT_EQ(copy.vt, VT_EMPTY);
    }
}

TEST(VariantTest, TextIsDuplicatedByteForByte) {
    const char16_t text[] = u"ab\0cd";
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocStringLen(text, 5);
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    ASSERT_EQ(copy.vt, VT_BSTR);
    EXPECT_NE(copy.bstrVal, source.bstrVal);
    EXPECT_EQ(std::u16string(copy.bstrVal, SysStringLen(copy.bstrVal)), std::u16string(text, 5));
    EXPECT_EQ(VariantClear(&source), S_OK);
    EXPECT_EQ(VariantClear(&copy), S_OK);

    // A null text stays null.
    source.vt = VT_BSTR;
    source.bstrVal = nullptr;
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    EXPECT_EQ(copy.bstrVal, nullptr);
}

TEST(VariantTest, ByteArrayIsDuplicatedAndALockedOneNotFreed) {
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_ARRAY | VT_UI1;
    source.parray = SafeArrayCreateVector(VT_UI1, 0, 3);
    ASSERT_NE(source.parray, nullptr);
    std::memcpy(source.parray->pvData, "\x01\x02\x03", 3);

    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    ASSERT_EQ(copy.vt, VT_ARRAY | VT_UI1);
    ASSERT_NE(copy.parray, source.parray);
    EXPECT_EQ(copy.parray->rgsabound[0].cElements, 3u);
    EXPECT_EQ(std::memcmp(copy.parray->pvData, "\x01\x02\x03", 3), 0);

    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(copy.parray, &data), S_OK);
    EXPECT_EQ(VariantClear(&copy), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(copy.vt, VT_ARRAY | VT_UI1);
    ASSERT_EQ(SafeArrayUnaccessData(copy.parray), S_OK);
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(VariantClear(&source), S_OK);
}

TEST(VariantTest, InterfaceGetsAReferenceMoreAndClearReleasesIt) {
    bool destroyed = false;
    ITestCounter* counter = com_tests::NewLocalCounter(&destroyed);
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_UNKNOWN;
    source.punkVal = counter;
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    EXPECT_EQ(VariantClear(&source), S_OK);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_TRUE(destroyed);
}

TEST(VariantTest, UnknownTypeIsRefusedAndLeavesBothSides) {
    VARIANT source;
    VariantInit(&source);
    source.vt = 0x0FFF;
    VARIANT destination;
    VariantInit(&destination);
    destination.vt = VT_I4;
    destination.lVal = 9;
    EXPECT_EQ(VariantCopy(&destination, &source), DISP_E_BADVARTYPE);
    EXPECT_EQ(destination.vt, VT_I4);
    EXPECT_EQ(destination.lVal, 9);
    EXPECT_EQ(VariantClear(&source), DISP_E_BADVARTYPE);
    EXPECT_EQ(source.vt, 0x0FFF);
}

} // namespace
