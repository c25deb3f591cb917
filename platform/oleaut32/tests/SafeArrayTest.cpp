// One-dimensional byte arrays: bounds, locking and what is refused.
#include <gtest/gtest.h>

#include "platform/oleaut32/safearray.h"
#include "platform/oleaut32/variant.h"

namespace {

TEST(SafeArrayTest, VectorHasItsBoundsAndZeroedData) {
    // The arguments are the lower bound and then the count, so the valid indices run from 5 to 8.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 5, 4);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(SafeArrayGetDim(array), 1u);
    EXPECT_EQ(SafeArrayGetElemsize(array), 1u);
    LONG lower = 0;
    LONG upper = 0;
    EXPECT_EQ(SafeArrayGetLBound(array, 1, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
    EXPECT_EQ(lower, 5);
    EXPECT_EQ(upper, 8);
    EXPECT_EQ(SafeArrayGetLBound(array, 2, &lower), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetUBound(array, 0, &upper), DISP_E_BADINDEX);

    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(array, &data), S_OK);
    const auto* bytes = static_cast<const BYTE*>(data);
    // Joining the bytes with OR gives 0 only if all four are 0.
    EXPECT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3], 0);
    // The access above still holds its lock, so the array is refused destruction and stays usable
    // for the calls that follow.
    EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(array), S_OK);
    // The one lock is already released, and the refusal leaves the count at 0, so the destroy
    // below succeeds.
    EXPECT_EQ(SafeArrayUnaccessData(array), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArrayTest, EmptyArrayEndsBelowItsStart) {
    // The count comes first in the record, then the lower bound; both are 0 here, so the upper
    // bound is 0 + 0 - 1 = -1.
    SAFEARRAYBOUND bound{0, 0};
    SAFEARRAY* array = SafeArrayCreate(VT_UI1, 1, &bound);
    ASSERT_NE(array, nullptr);
    LONG upper = 0;
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
    EXPECT_EQ(upper, -1);
    SAFEARRAY* copy = nullptr;
    EXPECT_EQ(SafeArrayCopy(array, &copy), S_OK);
    // Copying an empty array gives a real array without elements; only a null source gives a null
    // copy.
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->rgsabound[0].cElements, 0u);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArrayTest, RefusesShapesOtherThanOneDimensionOfBytes) {
    // The bounds themselves are valid, so each refusal below comes from the dimension count, the
    // null pointer or the element type.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_UI1, 2, bounds), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_UI1, 0, bounds), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_UI1, 1, nullptr), nullptr);
    EXPECT_EQ(SafeArrayCreateVector(VT_I4, 0, 2), nullptr);
    EXPECT_EQ(SafeArrayCreateVector(VT_BSTR, 0, 2), nullptr);
    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

} // namespace
