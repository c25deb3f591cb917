// Reading and building capability containers in global memory blocks. A container that the
// data source returns is read only within the block's own size, whatever its counts claim.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "buttonhal/TWAINValue.h"
#include "interfaces/Twain.h"

// The width of one array or enumeration item of a type that a 32-bit raw value carries (1, 2 or
// 4 bytes, as TWItemSize gives it); 0 for a type above TWTY_FIX32, which the adapter never reads
// or builds item by item.
size_t TWAINItemSize(TW_UINT16 itemType);

// A raw 32-bit item as a value of its type: sign- or zero-extended, BOOL as 0 or 1, FIX32 from
// Whole in the low and Frac in the high 16 bits. False for a type above TWTY_FIX32.
bool TWAINValueFromItem(TW_UINT16 itemType, uint32_t raw, CTWAINValue* pValue);

// The raw 32-bit item that carries a value of the type; false for a type it cannot carry.
bool TWAINItemFromValue(TW_UINT16 itemType, CTWAINValue value, uint32_t* pRaw);

// A range never lists more values than this: FIX32 steps of 1/65536 over the whole range would
// otherwise ask for billions.
inline constexpr size_t kMaxRangeValues = 65536;

// The values of a range from its minimum up to its maximum in steps, aligned on the current value:
// 0xA0001 for a current value outside the range or a step that is not positive, 0x20001 for a
// range of more than kMaxRangeValues values (the list is then empty).
uint32_t ExpandTWAINRange(CTWAINValue minimum, CTWAINValue maximum, CTWAINValue step, CTWAINValue current,
                          std::vector<CTWAINValue>* pList);

// A locked container block of a known size.
class CTWAINContainerView {
public:
    CTWAINContainerView(const uint8_t* pBlock, size_t size) : m_pBlock(pBlock), m_size(size) {}

    // False when the block cannot hold an item type.
    bool ItemType(TW_UINT16* pItemType) const;
    // The current item (ONEVALUE's item, an array's first, an enumeration's current, a range's
    // current value) as a session result: 0, 0xA0001 for what cannot be read.
    uint32_t CurrentItem(TW_UINT16 conType, uint32_t* pRaw) const;
    // Every item of an array or enumeration, in order; 0x20001 for a count of 0xFFFFFFFF.
    uint32_t Items(TW_UINT16 conType, std::vector<uint32_t>* pItems) const;
    // A range's minimum, maximum, step and current value.
    uint32_t Range(uint32_t* pMin, uint32_t* pMax, uint32_t* pStep, uint32_t* pCurrent) const;

private:
    bool Fits(size_t offset, size_t length) const { return offset <= m_size && length <= m_size - offset; }
    uint32_t ItemAt(size_t offset, size_t width) const;
    template <typename Record> bool Read(Record* pRecord) const;

    const uint8_t* m_pBlock;
    size_t m_size;
};
