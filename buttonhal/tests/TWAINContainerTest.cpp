// Capability containers: items at their type's width, counts beyond the block, and ranges.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "buttonhal/TWAINContainer.h"
#include "buttonhal/TWAINSessionResult.h"

namespace {

// An enumeration block of `size` bytes whose header claims `count` items.
std::vector<uint8_t> Enumeration(TW_UINT16 itemType, TW_UINT32 count, TW_UINT32 current, size_t size) {
    // Bytes the header fields do not overwrite stay 0x11, so an item read from an unset place
    // shows up as a non-zero value. The size must reach past CurrentIndex, or the copies below
    // would write outside the block.
    std::vector<uint8_t> block(size, 0x11);
    std::memcpy(block.data(), &itemType, sizeof(itemType));
    std::memcpy(block.data() + offsetof(TW_ENUMERATION, NumItems), &count, sizeof(count));
    std::memcpy(block.data() + offsetof(TW_ENUMERATION, CurrentIndex), &current, sizeof(current));
    return block;
}

TEST(TWAINContainerView, ItemsAreReadAtTheirTypesWidth) {
    // The block ends right after three 16-bit items. Reading them as 32-bit values would need 12
    // bytes where only 6 exist.
    std::vector<uint8_t> block = Enumeration(TWTY_UINT16, 3, 2, offsetof(TW_ENUMERATION, ItemList) + 6);
    const uint16_t items[3] = {5, 1, 6};
    std::memcpy(block.data() + offsetof(TW_ENUMERATION, ItemList), items, sizeof(items));
    const CTWAINContainerView view(block.data(), block.size());
    std::vector<uint32_t> read;
    ASSERT_EQ(view.Items(TWON_ENUMERATION, &read), 0u);
    EXPECT_EQ(read, (std::vector<uint32_t>{5, 1, 6}));
    uint32_t current = 0;
    // The index counts from zero, so 2 selects the third item, 6.
    ASSERT_EQ(view.CurrentItem(TWON_ENUMERATION, &current), 0u);
    EXPECT_EQ(current, 6u);
}

// A data source's counts are not trusted beyond the block that holds them.
TEST(TWAINContainerView, CountsBeyondTheBlockAreRefused) {
    // The header claims 1000 items of four bytes with number 999 current, but only two items fit
    // in the 8 bytes after it.
    const std::vector<uint8_t> block =
        Enumeration(TWTY_UINT32, 1000, 999, offsetof(TW_ENUMERATION, ItemList) + 8);
    const CTWAINContainerView view(block.data(), block.size());
    std::vector<uint32_t> read;
    EXPECT_EQ(view.Items(TWON_ENUMERATION, &read), kSessionBadValue);
    EXPECT_TRUE(read.empty());
    uint32_t current = 0;
    EXPECT_EQ(view.CurrentItem(TWON_ENUMERATION, &current), kSessionBadValue);
    // Four bytes hold the 16-bit item type but not the whole value behind it. The type can
    // therefore be read while both the one-value and the range form are refused.
    const CTWAINContainerView header(block.data(), 4);
    TW_UINT16 itemType = 0;
    EXPECT_TRUE(header.ItemType(&itemType));
    EXPECT_EQ(header.CurrentItem(TWON_ONEVALUE, &current), kSessionBadValue);
    EXPECT_EQ(header.CurrentItem(TWON_RANGE, &current), kSessionBadValue);
}

TEST(TWAINContainerView, EmptyAndUnboundedListsAreRefused) {
    // An empty list is a bad value. A count of 0xFFFFFFFF answers low memory, although the 64-byte
    // block could not hold it either, so callers can meet both codes for an oversized count. A
    // frame is four FIX32 numbers and does not fit a 32-bit item.
    const struct {
        TW_UINT16 itemType;
        TW_UINT32 count;
        TW_UINT32 current;
        uint32_t result;
    } cases[] = {
        {TWTY_UINT16, 0, 0, kSessionBadValue},
        {TWTY_UINT16, 0xFFFFFFFF, 0, kSessionLowMemory},
        {TWTY_FRAME, 1, 0, kSessionBadValue},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> block = Enumeration(c.itemType, c.count, c.current, 64);
        std::vector<uint32_t> read;
        EXPECT_EQ(CTWAINContainerView(block.data(), block.size()).Items(TWON_ENUMERATION, &read), c.result)
            << c.count;
    }
    // Two items allow the indexes 0 and 1. Index 2 is refused even though the 64-byte block has
    // room for a third item.
    const std::vector<uint8_t> block = Enumeration(TWTY_UINT16, 2, 2, 64);
    uint32_t current = 0;
    EXPECT_EQ(CTWAINContainerView(block.data(), block.size()).CurrentItem(TWON_ENUMERATION, &current),
              kSessionBadValue)
        << "current index outside the items";
}

TEST(TWAINItems, ValuesByItemType) {
    // Bits above the type's width are dropped, so 0x1FF as an 8-bit value is 255, and signed types
    // extend their sign. Any non-zero boolean becomes 1. FIX32 counts in 1/65536: 0x80000008 is
    // 8.5, held as 557056.
    const struct {
        TW_UINT16 itemType;
        uint32_t raw;
        int64_t number;
        bool fixed;
    } cases[] = {
        {TWTY_INT8, 0xFF, -1, false},
        {TWTY_UINT8, 0x1FF, 255, false},
        {TWTY_INT16, 0xFFFE, -2, false},
        {TWTY_UINT16, 0x1FFFE, 0xFFFE, false},
        {TWTY_INT32, 0xFFFFFFFF, -1, false},
        {TWTY_UINT32, 0xFFFFFFFF, 0xFFFFFFFF, false},
        {TWTY_BOOL, 7, 1, false},
        {TWTY_FIX32, 0x80000008, 8 * 65536 + 0x8000, true},
    };
    for (const auto& c : cases) {
        CTWAINValue value;
        ASSERT_TRUE(TWAINValueFromItem(c.itemType, c.raw, &value)) << c.itemType;
        EXPECT_EQ(value.Number(), c.number) << c.itemType;
        EXPECT_EQ(value.IsFixed(), c.fixed) << c.itemType;
    }
    uint32_t raw = 0;
    ASSERT_TRUE(TWAINItemFromValue(TWTY_FIX32, CTWAINValue::Fixed(8 * 65536 + 0x8000), &raw));
    EXPECT_EQ(raw, 0x80000008u) << "Whole in the low, Frac in the high half";
    // 3.5 is rounded to 4 when it goes into an integer type, not cut to 3.
    ASSERT_TRUE(TWAINItemFromValue(TWTY_UINT16, CTWAINValue::Fixed(3 * 65536 + 0x8000), &raw));
    EXPECT_EQ(raw, 4u);
    // A negative 16-bit value is sign-extended over the whole 32-bit item, so the upper half is
    // not zero.
    ASSERT_TRUE(TWAINItemFromValue(TWTY_INT16, CTWAINValue::Plain(-1), &raw));
    EXPECT_EQ(raw, 0xFFFFFFFFu);
    // A string type has no numeric item, so the conversion reports failure.
    EXPECT_FALSE(TWAINItemFromValue(TWTY_STR32, CTWAINValue::Plain(1), &raw));
}

} // namespace

namespace {

TEST(TWAINRange, ListsTheValuesFromMinimumToMaximumInSteps) {
    std::vector<CTWAINValue> list;
    // The arguments are minimum, maximum, step and current value. Both ends belong to the list,
    // and the current value 4 does not change what is listed.
    ASSERT_EQ(ExpandTWAINRange(CTWAINValue::Plain(0), CTWAINValue::Plain(6), CTWAINValue::Plain(2),
                               CTWAINValue::Plain(4), &list),
              0u);
    std::vector<int32_t> values;
    for (const CTWAINValue& value : list) {
        values.push_back(value.ToInt32());
    }
    EXPECT_EQ(values, (std::vector<int32_t>{0, 2, 4, 6}));
}

TEST(TWAINRange, BadStepsAndCurrentValuesAreRefused) {
    std::vector<CTWAINValue> list;
    const CTWAINValue zero = CTWAINValue::Plain(0);
    const CTWAINValue six = CTWAINValue::Plain(6);
    // A step of 0 would never reach the maximum and a negative one would move away from it. The
    // last case has a good step, but its current value 7 lies above the maximum of 6. The list
    // stays empty after all three.
    EXPECT_EQ(ExpandTWAINRange(zero, six, zero, CTWAINValue::Plain(4), &list), kSessionBadValue);
    EXPECT_EQ(ExpandTWAINRange(zero, six, CTWAINValue::Plain(-2), CTWAINValue::Plain(4), &list),
              kSessionBadValue);
    EXPECT_EQ(ExpandTWAINRange(zero, six, CTWAINValue::Plain(2), CTWAINValue::Plain(7), &list),
              kSessionBadValue);
    EXPECT_TRUE(list.empty());
}

// The finest FIX32 steps over the whole range would be four billion values.
TEST(TWAINRange, AHugeRangeIsRefusedInsteadOfListed) {
    std::vector<CTWAINValue> list;
    // The span is 65535 * 65536 steps of 1/65536. The call answers low memory and leaves the list
    // empty rather than cutting it short.
    EXPECT_EQ(ExpandTWAINRange(CTWAINValue::Fixed(-32768LL * 65536), CTWAINValue::Fixed(32767LL * 65536),
                               CTWAINValue::Fixed(1), CTWAINValue::Fixed(0), &list),
              kSessionLowMemory);
    EXPECT_TRUE(list.empty());
    // From 1 to kMaxRangeValues in steps of 1 is exactly kMaxRangeValues entries, so the limit
    // itself is still allowed.
    EXPECT_EQ(ExpandTWAINRange(CTWAINValue::Plain(1), CTWAINValue::Plain(kMaxRangeValues),
                               CTWAINValue::Plain(1), CTWAINValue::Plain(1), &list),
              0u);
    EXPECT_EQ(list.size(), kMaxRangeValues);
}

} // namespace
