// Capability containers in global memory blocks: item values by type, the current item, the
// items and the range of a container read within its block, and a range expanded to its values.
#include "buttonhal/TWAINContainer.h"

#include <cstring>

#include "buttonhal/TWAINSessionResult.h"

// The type is compared before TWItemSize is asked, so a larger type gives 0. CurrentItem and Items
// treat that 0 as unreadable, and Items must test for it before dividing by the width.
size_t TWAINItemSize(TW_UINT16 itemType) {
    return itemType <= TWTY_FIX32 ? TWItemSize(itemType) : 0;
}

// Each cast drops the bits above the type's width before extending: raw 0x0000FFFF is -1 as INT16
// but 65535 as UINT16. On false, *pValue is left as it was.
bool TWAINValueFromItem(TW_UINT16 itemType, uint32_t raw, CTWAINValue* pValue) {
    switch (itemType) {
    case TWTY_INT8:
        *pValue = CTWAINValue::Plain(static_cast<int8_t>(raw));
        return true;
    case TWTY_INT16:
        *pValue = CTWAINValue::Plain(static_cast<int16_t>(raw));
        return true;
    case TWTY_INT32:
        *pValue = CTWAINValue::Plain(static_cast<int32_t>(raw));
        return true;
    case TWTY_UINT8:
        *pValue = CTWAINValue::Plain(static_cast<uint8_t>(raw));
        return true;
    case TWTY_UINT16:
        *pValue = CTWAINValue::Plain(static_cast<uint16_t>(raw));
        return true;
    case TWTY_UINT32:
        *pValue = CTWAINValue::Plain(raw);
        return true;
    // The whole 32-bit word is tested, so a bit set above the low 16 also counts as true.
    case TWTY_BOOL:
        *pValue = CTWAINValue::Plain(raw != 0 ? 1 : 0);
        return true;
    case TWTY_FIX32: {
        // For example, raw 0x80000001 has Whole 1 and Frac 0x8000, which is 1.5.
        TW_FIX32 fix{};
        fix.Whole = static_cast<TW_INT16>(raw & 0xFFFF);
        fix.Frac = static_cast<TW_UINT16>(raw >> 16);
        *pValue = CTWAINValue::FromFix32(fix);
        return true;
    }
    default:
        return false;
    }
}

// No range is checked: a plain 300 sent as UINT8 keeps its low byte and becomes 44.
bool TWAINItemFromValue(TW_UINT16 itemType, CTWAINValue value, uint32_t* pRaw) {
    // Narrow types take a fixed value rounded half up in 32 bits, a plain one truncated.
    const auto narrow =
        static_cast<uint32_t>(value.IsFixed() ? (static_cast<uint32_t>(value.Number()) + 0x8000u) >> 16
                                              : static_cast<uint32_t>(value.Number()));
    // The shift above fills with zeros, so a fixed -1.5 (0xFFFE8000) leaves 0xFFFF in narrow; the
    // signed casts below turn that back into -1.
    switch (itemType) {
    case TWTY_INT8:
        *pRaw = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(narrow)));
        return true;
    case TWTY_UINT8:
        *pRaw = static_cast<uint8_t>(narrow);
        return true;
    case TWTY_INT16:
        *pRaw = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(narrow)));
        return true;
    case TWTY_UINT16:
        *pRaw = static_cast<uint16_t>(narrow);
        return true;
    case TWTY_INT32:
    case TWTY_UINT32:
        *pRaw = static_cast<uint32_t>(value.ToInt32());
        return true;
    // The unrounded number is tested instead of narrow, so a fixed 0.25 is true although it would
    // round to 0.
    case TWTY_BOOL:
        *pRaw = value.Number() != 0 ? 1 : 0;
        return true;
    case TWTY_FIX32: {
        // Whole goes through uint16_t because a negative one would otherwise sign-extend over
        // Frac: Whole -2 with Frac 0x8000 packs to 0x8000FFFE.
        const TW_FIX32 fix = value.ToFix32();
        *pRaw = static_cast<uint16_t>(fix.Whole) | (static_cast<uint32_t>(fix.Frac) << 16);
        return true;
    }
    default:
        return false;
    }
}

template <typename Record> bool CTWAINContainerView::Read(Record* pRecord) const {
    if (!Fits(0, sizeof(Record))) {
        return false;
    }
    std::memcpy(pRecord, m_pBlock, sizeof(Record));
    return true;
}

// Nothing is checked here: the caller must have made sure that offset and width lie within the
// block. Items may be unaligned, hence memcpy. The result is zero-extended, and TWAINValueFromItem
// restores the sign.
uint32_t CTWAINContainerView::ItemAt(size_t offset, size_t width) const {
    uint32_t raw = 0;
    switch (width) {
    case 1:
        raw = m_pBlock[offset];
        break;
    case 2: {
        uint16_t word = 0;
        std::memcpy(&word, m_pBlock + offset, sizeof(word));
        raw = word;
        break;
    }
    default:
        std::memcpy(&raw, m_pBlock + offset, sizeof(raw));
        break;
    }
    return raw;
}

bool CTWAINContainerView::ItemType(TW_UINT16* pItemType) const {
    if (!Fits(0, sizeof(TW_UINT16))) {
        return false;
    }
    std::memcpy(pItemType, m_pBlock, sizeof(TW_UINT16));
    return true;
}

uint32_t CTWAINContainerView::CurrentItem(TW_UINT16 conType, uint32_t* pRaw) const {
    switch (conType) {
    case TWON_ONEVALUE: {
        TW_ONEVALUE one{};
        if (!Read(&one)) {
            return kSessionBadValue;
        }
        *pRaw = one.Item;
        return 0;
    }
    case TWON_ARRAY:
    case TWON_ENUMERATION: {
        const bool enumeration = conType == TWON_ENUMERATION;
        const size_t listOffset =
            enumeration ? offsetof(TW_ENUMERATION, ItemList) : offsetof(TW_ARRAY, ItemList);
        if (!Fits(0, listOffset)) {
            return kSessionBadValue;
        }
        TW_UINT16 itemType = 0;
        TW_UINT32 count = 0;
        TW_UINT32 index = 0;
        std::memcpy(&itemType, m_pBlock, sizeof(itemType));
        // Both containers begin with ItemType and NumItems, so the array's offset serves
        // enumerations too.
        std::memcpy(&count, m_pBlock + offsetof(TW_ARRAY, NumItems), sizeof(count));
        // An array has no current index; index stays 0 and selects its first item.
        if (enumeration) {
            std::memcpy(&index, m_pBlock + offsetof(TW_ENUMERATION, CurrentIndex), sizeof(index));
        }
        const size_t width = TWAINItemSize(itemType);
        const size_t offset = listOffset + static_cast<size_t>(index) * width;
        // The index must pass both the claimed count and the real block size, since either may
        // disagree with the other.
        if (count == 0 || index >= count || width == 0 || !Fits(offset, width)) {
            return kSessionBadValue;
        }
        *pRaw = ItemAt(offset, width);
        return 0;
    }
    case TWON_RANGE: {
        TW_RANGE range{};
        if (!Read(&range)) {
            return kSessionBadValue;
        }
        *pRaw = range.CurrentValue;
        return 0;
    }
    default:
        return kSessionBadValue;
    }
}

uint32_t CTWAINContainerView::Items(TW_UINT16 conType, std::vector<uint32_t>* pItems) const {
    const size_t listOffset =
        conType == TWON_ARRAY ? offsetof(TW_ARRAY, ItemList) : offsetof(TW_ENUMERATION, ItemList);
    if ((conType != TWON_ARRAY && conType != TWON_ENUMERATION) || !Fits(0, listOffset)) {
        return kSessionBadValue;
    }
    TW_UINT16 itemType = 0;
    TW_UINT32 count = 0;
    std::memcpy(&itemType, m_pBlock, sizeof(itemType));
    std::memcpy(&count, m_pBlock + offsetof(TW_ARRAY, NumItems), sizeof(count));
    if (count == 0) {
        return kSessionBadValue;
    }
    // Tested ahead of the size check, which would otherwise answer kSessionBadValue for this
    // count.
    if (count == 0xFFFFFFFF) {
        return kSessionLowMemory;
    }
    const size_t width = TWAINItemSize(itemType);
    // Dividing the bytes left avoids an overflow in count * width: 14 bytes after the header hold
    // three 4-byte items, so a count of 4 is refused. The Fits test above keeps the subtraction
    // from wrapping.
    if (width == 0 || (m_size - listOffset) / width < count) {
        return kSessionBadValue;
    }
    // The count is bounded by the block by now, so a false claim cannot force a huge allocation.
    // Items are appended to whatever the list holds.
    pItems->reserve(count);
    for (size_t i = 0; i < count; ++i) {
        pItems->push_back(ItemAt(listOffset + i * width, width));
    }
    return 0;
}

uint32_t CTWAINContainerView::Range(uint32_t* pMin, uint32_t* pMax, uint32_t* pStep,
                                    uint32_t* pCurrent) const {
    TW_RANGE range{};
    if (!Read(&range)) {
        return kSessionBadValue;
    }
    *pMin = range.MinValue;
    *pMax = range.MaxValue;
    *pStep = range.StepSize;
    *pCurrent = range.CurrentValue;
    return 0;
}

uint32_t ExpandTWAINRange(CTWAINValue minimum, CTWAINValue maximum, CTWAINValue step, CTWAINValue current,
                          std::vector<CTWAINValue>* pList) {
    // The zero is built in the step's own kind, fixed or plain. A positive step keeps the
    // divisions below defined and moves the loop forward.
    if (current < minimum || current > maximum || !(step > CTWAINValue(0, step.IsFixed()))) {
        return kSessionBadValue;
    }
    // Counting steps outward from the current value keeps it in the list. With whole-number
    // division, minimum 1, maximum 10, step 4 and current 6 give first 2 and last 10, so 2, 6, 10.
    const CTWAINValue first = current - ((current - minimum) / step) * step;
    const CTWAINValue last = current + ((maximum - current) / step) * step;
    for (CTWAINValue item = first; !(item > last); item += step) {
        // Checked before the push, so exactly kMaxRangeValues entries pass and one more empties
        // the list.
        if (pList->size() == kMaxRangeValues) {
            pList->clear();
            return kSessionLowMemory;
        }
        pList->push_back(item);
    }
    return 0;
}
