// Capability containers as a data source hands them back: the first byte gives the container
// type the data source names (ONEVALUE, ARRAY, ENUMERATION, RANGE or another), the rest is the
// global memory block. The block is read as the session reads an answer to MSG_GETCURRENT and
// to MSG_GET: its item type, the current item, every item or the range expanded to its values,
// each item as a value of its type; then each value is built back into an item, as MSG_SET does.
#include <cstdint>
#include <cstring>
#include <vector>

#include "buttonhal/TWAINContainer.h"
#include "fuzz/FuzzInput.h"
#include "platform/kernel32/global_memory.h"

namespace {

constexpr TW_UINT16 kContainerTypes[] = {TWON_ONEVALUE, TWON_ARRAY, TWON_ENUMERATION, TWON_RANGE,
                                         TWON_DONTCARE16};

void ReadCurrent(const CTWAINContainerView& view, TW_UINT16 conType, TW_UINT16 itemType) {
    uint32_t raw = 0;
    CTWAINValue value;
    if (view.CurrentItem(conType, &raw) == 0 && TWAINValueFromItem(itemType, raw, &value)) {
        TWAINItemFromValue(itemType, value, &raw);
    }
}

void ReadValueList(const CTWAINContainerView& view, TW_UINT16 conType, TW_UINT16 itemType) {
    std::vector<CTWAINValue> values;
    if (conType == TWON_ARRAY || conType == TWON_ENUMERATION) {
        std::vector<uint32_t> items;
        if (view.Items(conType, &items) != 0) {
            return;
        }
        for (uint32_t raw : items) {
            CTWAINValue value;
            if (!TWAINValueFromItem(itemType, raw, &value)) {
                return;
            }
            values.push_back(value);
        }
    } else if (conType == TWON_RANGE) {
        uint32_t raw[4] = {};
        CTWAINValue range[4];
        if (view.Range(&raw[0], &raw[1], &raw[2], &raw[3]) != 0) {
            return;
        }
        for (int i = 0; i < 4; ++i) {
            if (!TWAINValueFromItem(itemType, raw[i], &range[i])) {
                return;
            }
        }
        if (ExpandTWAINRange(range[0], range[1], range[2], range[3], &values) != 0 && !values.empty()) {
            __builtin_trap(); // a range that is refused lists nothing
        }
    }
    for (const CTWAINValue& value : values) {
        uint32_t raw = 0;
        TWAINItemFromValue(itemType, value, &raw);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const TW_UINT16 conType = kContainerTypes[input.Byte() % std::size(kContainerTypes)];
    const auto bytes = input.Rest();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (block == nullptr) {
        return 0;
    }
    auto* memory = static_cast<uint8_t*>(GlobalLock(block));
    if (memory != nullptr) {
        if (!bytes.empty()) {
            std::memcpy(memory, bytes.data(), bytes.size());
        }
        const CTWAINContainerView view(memory, GlobalSize(block));
        TW_UINT16 itemType = 0;
        if (view.ItemType(&itemType)) {
            ReadCurrent(view, conType, itemType);
            ReadValueList(view, conType, itemType);
        }
        GlobalUnlock(block);
    }
    GlobalFree(block);
    return 0;
}
