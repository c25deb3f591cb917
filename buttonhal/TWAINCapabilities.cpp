// Capability requests: reading the current value or every value of a capability, setting one
// value, the halftone pattern, and what the feeder switch can be set to.
#include <cstring>
#include <new>

#include "buttonhal/TWAINContainer.h"
#include "buttonhal/TWAINSession.h"
#include "buttonhal/TWAINSessionResult.h"
#include "platform/kernel32/global_memory.h"

namespace {

// Exchanges capability values with the data source through TWAIN containers, global memory blocks
// that begin with an item type. Reads go through QueryContainer, then a ReturnedContainer that
// locks and frees the block, then a bounded view whose raw items become CTWAINValue. Writes build
// a block and give it to SetContainer, which sends and frees it. Lengths and resolutions are
// converted between the source's unit and inches on both ways, so callers deal in inches only.
// Setting and resetting are held to state 4, while reading asks only for InState(4).
bool IsLengthCapability(TW_UINT16 cap) {
    return cap == ICAP_PHYSICALWIDTH || cap == ICAP_PHYSICALHEIGHT || cap == ICAP_MINIMUMHEIGHT ||
           cap == ICAP_MINIMUMWIDTH;
}

bool IsResolutionCapability(TW_UINT16 cap) {
    return cap == ICAP_XRESOLUTION || cap == ICAP_YRESOLUTION || cap == ICAP_XNATIVERESOLUTION ||
           cap == ICAP_YNATIVERESOLUTION;
}

// A container that the data source handed back, locked for reading and freed when done.
class ReturnedContainer {
public:
    // The size is that of the whole memory block, so the view's bounds come from the allocation
    // and not from counts the data source wrote into it.
    explicit ReturnedContainer(TW_HANDLE handle)
        : m_handle(handle), m_pBlock(static_cast<const uint8_t*>(CTWAINSession::MemLock(handle))),
          m_size(handle != nullptr ? GlobalSize(handle) : 0) {}
    // The block is freed even if locking failed, but unlocked only after a lock that succeeded.
    ~ReturnedContainer() {
        if (m_pBlock != nullptr) {
            CTWAINSession::MemUnlock(m_handle);
        }
        CTWAINSession::MemFree(m_handle);
    }
    // A copy would unlock and free the same block a second time.
    ReturnedContainer(const ReturnedContainer&) = delete;
    ReturnedContainer& operator=(const ReturnedContainer&) = delete;

    bool Locked() const { return m_pBlock != nullptr; }
    // The view only points into the locked block, so it must not outlive this object.
    CTWAINContainerView View() const { return {m_pBlock, m_size}; }

private:
    TW_HANDLE m_handle;
    const uint8_t* m_pBlock;
    size_t m_size;
};

// The values a container of the data source lists, by its type: a one value, the items of an
// array or enumeration, or a range expanded to its values.
uint32_t OneValue(const CTWAINContainerView& view, TW_UINT16 itemType, std::vector<CTWAINValue>* pList) {
    uint32_t raw = 0;
    const uint32_t result = view.CurrentItem(TWON_ONEVALUE, &raw);
    if (result != 0) {
        return result;
    }
    CTWAINValue one;
    if (!TWAINValueFromItem(itemType, raw, &one)) {
        return kSessionBadValue;
    }
    pList->push_back(one);
    return 0;
}

// On a failure part of the way the items already converted stay in the list; GetValueList clears
// them.
uint32_t ListedValues(const CTWAINContainerView& view, TW_UINT16 conType, TW_UINT16 itemType,
                      std::vector<CTWAINValue>* pList) {
    std::vector<uint32_t> items;
    const uint32_t result = view.Items(conType, &items);
    if (result != 0) {
        return result;
    }
    for (uint32_t raw : items) {
        CTWAINValue item;
        if (!TWAINValueFromItem(itemType, raw, &item)) {
            return kSessionBadValue;
        }
        pList->push_back(item);
    }
    return 0;
}

uint32_t RangeValues(const CTWAINContainerView& view, TW_UINT16 itemType, std::vector<CTWAINValue>* pList) {
    uint32_t rawMin = 0, rawMax = 0, rawStep = 0, rawCurrent = 0;
    const uint32_t result = view.Range(&rawMin, &rawMax, &rawStep, &rawCurrent);
    if (result != 0) {
        return result;
    }
    CTWAINValue minimum, maximum, step, current;
    // All four numbers must convert, the current one too, or the whole range is refused.
    if (!(TWAINValueFromItem(itemType, rawMin, &minimum) && TWAINValueFromItem(itemType, rawMax, &maximum) &&
          TWAINValueFromItem(itemType, rawStep, &step) &&
          TWAINValueFromItem(itemType, rawCurrent, &current))) {
        return kSessionBadValue;
    }
    return ExpandTWAINRange(minimum, maximum, step, current, pList);
}

uint32_t ContainerValues(const CTWAINContainerView& view, TW_UINT16 conType, TW_UINT16 itemType,
                         std::vector<CTWAINValue>* pList) {
    switch (conType) {
    case TWON_ONEVALUE:
        return OneValue(view, itemType, pList);
    case TWON_ARRAY:
    case TWON_ENUMERATION:
        return ListedValues(view, conType, itemType, pList);
    case TWON_RANGE:
        return RangeValues(view, itemType, pList);
    default:
        return kSessionBadValue;
    }
}

} // namespace

// Only fixed-point values carry a unit. Lengths and resolutions convert in opposite directions: 10
// inches are 25.4 centimetres, but 200 dots per inch are about 79 per centimetre.
CTWAINValue CTWAINSession::ConvertForCaller(TW_UINT16 cap, TW_UINT16 itemType, CTWAINValue value) const {
    if (itemType != TWTY_FIX32) {
        return value;
    }
    if (IsLengthCapability(cap)) {
        return ToInches(value);
    }
    if (IsResolutionCapability(cap)) {
        return FromInches(value);
    }
    return value;
}

// On success the caller owns the container and must free it, which the readers here do with
// ReturnedContainer. On any other result it is already freed and the handle is null, so the caller
// can simply return.
uint32_t CTWAINSession::QueryContainer(TW_UINT16 cap, TW_UINT16 msg, TW_CAPABILITY* pCapability) {
    pCapability->Cap = cap;
    // Leaves the choice of container to the data source, so callers must look at ConType
    // afterwards.
    pCapability->ConType = TWON_DONTCARE16;
    pCapability->hContainer = nullptr;
    const uint32_t result = SendComposed(DG_CONTROL, DAT_CAPABILITY, msg, pCapability);
    if (result != 0) {
        MemFree(pCapability->hContainer);
        pCapability->hContainer = nullptr;
        return result;
    }
    // Success without a container leaves nothing to read and is reported as a failure of the data
    // source.
    return pCapability->hContainer == nullptr ? kSessionBummer : 0;
}

uint32_t CTWAINSession::ResetAllCapabilities() {
    if (!InState(4, 4)) {
        return kSessionSeqError;
    }
    // The request carries no container, so there is nothing to free afterwards.
    TW_CAPABILITY capability{};
    capability.Cap = CAP_SUPPORTEDCAPS;
    capability.ConType = TWON_ENUMERATION;
    return SendComposed(DG_CONTROL, DAT_CAPABILITY, MSG_RESETALL, &capability);
}

// The item type is stored as soon as it is known, so it may be set although the call then fails;
// the value is written only on success.
uint32_t CTWAINSession::GetCurrentValue(TW_UINT16 cap, TW_UINT16* pItemType, CTWAINValue* pValue) {
    if (!InState(4)) {
        return kSessionSeqError;
    }
    TW_CAPABILITY capability{};
    uint32_t result = QueryContainer(cap, MSG_GETCURRENT, &capability);
    if (result != 0) {
        return result;
    }
    uint32_t raw = 0;
    TW_UINT16 itemType = 0;
    {
        // The inner block ends the container's life as soon as the raw item and its type are
        // copied out; nothing after it may use the view.
        const ReturnedContainer container(capability.hContainer);
        if (!container.Locked()) {
            return kSessionLowMemory;
        }
        const CTWAINContainerView view = container.View();
        if (!view.ItemType(&itemType)) {
            return kSessionBadValue;
        }
        *pItemType = itemType;
        result = view.CurrentItem(capability.ConType, &raw);
    }
    if (result != 0) {
        return result;
    }
    CTWAINValue value;
    if (!TWAINValueFromItem(itemType, raw, &value)) {
        return kSessionBadValue;
    }
    *pValue = ConvertForCaller(cap, itemType, value);
    return 0;
}

uint32_t CTWAINSession::GetValueList(TW_UINT16 cap, std::vector<CTWAINValue>* pList, TW_UINT16* pItemType) {
    // Cleared before the state check, so an old list never survives a failed call.
    pList->clear();
    if (!InState(4)) {
        return kSessionSeqError;
    }
    TW_CAPABILITY capability{};
    uint32_t result = QueryContainer(cap, MSG_GET, &capability);
    if (result != 0) {
        return result;
    }
    const ReturnedContainer container(capability.hContainer);
    if (!container.Locked()) {
        return kSessionLowMemory;
    }
    const CTWAINContainerView view = container.View();
    TW_UINT16 itemType = 0;
    if (!view.ItemType(&itemType)) {
        return kSessionBadValue;
    }
    *pItemType = itemType;
    // The list grows with what the data source reports, so running out of memory becomes a session
    // result here instead of an exception for the caller.
    try {
        result = ContainerValues(view, capability.ConType, itemType, pList);
    } catch (const std::bad_alloc&) {
        result = kSessionLowMemory;
    }
    // Drops a partial list: if the third of three items cannot be converted, the first two go as
    // well.
    if (result != 0) {
        pList->clear();
        return result;
    }
    for (CTWAINValue& item : *pList) {
        item = ConvertForCaller(cap, itemType, item);
    }
    return 0;
}

// Takes over a locked block: it is unlocked before sending, so that the data source can lock it
// itself, and freed whatever the result. The caller must not touch it afterwards.
uint32_t CTWAINSession::SetContainer(TW_UINT16 cap, TW_UINT16 conType, TW_HANDLE block) {
    MemUnlock(block);
    TW_CAPABILITY capability{};
    capability.Cap = cap;
    capability.ConType = conType;
    capability.hContainer = block;
    const uint32_t result = SendComposed(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
    MemFree(block);
    return result;
}

// With empty set, an array has no items and an enumeration has a single zero item; a one value
// ignores the flag and carries the value.
uint32_t CTWAINSession::SetValue(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT16 conType, bool empty,
                                 CTWAINValue value) {
    if (!InState(4, 4)) {
        return kSessionSeqError;
    }
    // The inverse of ConvertForCaller, so a value read with GetCurrentValue can be set again
    // unchanged in meaning.
    if (itemType == TWTY_FIX32 && IsLengthCapability(cap)) {
        value = FromInches(value);
    } else if (itemType == TWTY_FIX32 && IsResolutionCapability(cap)) {
        value = ToInches(value);
    }
    // One size serves the three layouts built below: TW_RANGE takes 22 bytes, while the longest of
    // them, an enumeration with a four-byte item at offset 14, ends at 18.
    TW_HANDLE block = MemAllocate(sizeof(TW_RANGE));
    if (block == nullptr) {
        return kSessionLowMemory;
    }
    uint32_t raw = 0;
    if (!TWAINItemFromValue(itemType, value, &raw)) {
        MemFree(block);
        return kSessionBadValue;
    }
    auto* pBlock = static_cast<uint8_t*>(MemLock(block));
    if (pBlock == nullptr) {
        MemFree(block);
        return kSessionLowMemory;
    }
    // List items are packed at their own width, so a TWTY_UINT16 takes two bytes; the first bytes
    // of raw are its low ones on a little-endian machine. A one value fills all 32 bits.
    const size_t width = TWAINItemSize(itemType);
    // The containers are packed, with fields at offsets such as 2, so they are written with memcpy
    // rather than through possibly unaligned pointers.
    std::memcpy(pBlock, &itemType, sizeof(itemType));
    // The empty array is how a job turns double-feed detection off.
    if (conType == TWON_ARRAY) {
        const TW_UINT32 count = empty ? 0 : 1;
        std::memcpy(pBlock + offsetof(TW_ARRAY, NumItems), &count, sizeof(count));
        std::memcpy(pBlock + offsetof(TW_ARRAY, ItemList), &raw, width);
    } else if (conType == TWON_ENUMERATION) {
        const TW_UINT32 count = 1;
        const uint32_t item = empty ? 0 : raw;
        std::memcpy(pBlock + offsetof(TW_ENUMERATION, NumItems), &count, sizeof(count));
        std::memcpy(pBlock + offsetof(TW_ENUMERATION, ItemList), &item, width);
    } else {
        std::memcpy(pBlock + offsetof(TW_ONEVALUE, Item), &raw, sizeof(raw));
    }
    return SetContainer(cap, conType, block);
}

uint32_t CTWAINSession::SetHalftones(const char* pszText, TW_UINT16 itemType) {
    if (!InState(4, 4)) {
        return kSessionSeqError;
    }
    size_t allowed = 0;
    switch (itemType) {
    case TWTY_STR32:
        allowed = 32;
        break;
    case TWTY_STR64:
        allowed = 64;
        break;
    case TWTY_STR128:
        allowed = 128;
        break;
    case TWTY_STR255:
        allowed = 255;
        break;
    default:
        return kSessionBadValue;
    }
    // Looks one character past the limit, enough to tell a text that fits from one that is too
    // long: for TWTY_STR32 a result of 33 is refused, not cut.
    const size_t length = strnlen(pszText, allowed + 1);
    if (length > allowed) {
        return kSessionSeqError;
    }
    // Two bytes for the item type, the longest text and its terminator: 35 for TWTY_STR32. "Bayer"
    // uses 8 of them.
    TW_HANDLE block = MemAllocate(static_cast<TW_UINT32>(allowed + 3));
    auto* pBlock = static_cast<uint8_t*>(MemLock(block));
    if (pBlock == nullptr) {
        MemFree(block);
        return kSessionLowMemory;
    }
    std::memcpy(pBlock, &itemType, sizeof(itemType));
    std::memcpy(pBlock + sizeof(itemType), pszText, length + 1);
    return SetContainer(ICAP_HALFTONES, TWON_ONEVALUE, block);
}

// The configuration counts these values: fewer than two means that the feeder cannot be switched
// off.
uint32_t CTWAINSession::GetFeederEnabledValues(std::vector<CTWAINValue>* pList) {
    pList->clear();
    if (!InState(4)) {
        return kSessionSeqError;
    }
    TW_CAPABILITY capability{};
    const uint32_t result = QueryContainer(CAP_FEEDERENABLED, MSG_GET, &capability);
    if (result != 0) {
        return result;
    }
    bool current = false;
    {
        // Freed at the end of the inner block, before the probe sends requests of its own.
        const ReturnedContainer container(capability.hContainer);
        if (!container.Locked()) {
            return kSessionLowMemory;
        }
        const CTWAINContainerView view = container.View();
        TW_UINT16 itemType = 0;
        if (!view.ItemType(&itemType) || itemType != TWTY_BOOL) {
            return kSessionBadValue;
        }
        // An enumeration already lists what can be set, so the feeder is not touched.
        if (capability.ConType == TWON_ENUMERATION) {
            std::vector<uint32_t> items;
            const uint32_t listed = view.Items(TWON_ENUMERATION, &items);
            if (listed != 0) {
                return listed;
            }
            for (uint32_t item : items) {
                // Any nonzero item becomes 1, so that values compare equal whatever the data
                // source uses for true.
                pList->push_back(CTWAINValue::Plain(item != 0 ? 1 : 0));
            }
            return 0;
        }
        uint32_t raw = 0;
        // A one value tells only the current state, which is why the other has to be probed; an
        // array or a range is refused.
        if (capability.ConType != TWON_ONEVALUE || view.CurrentItem(TWON_ONEVALUE, &raw) != 0) {
            return kSessionBadValue;
        }
        current = raw != 0;
    }
    return ProbeFeederEnabled(current, pList);
}

// One value known: whether the other one is taken as well, tried and the known one set again.
uint32_t CTWAINSession::ProbeFeederEnabled(bool current, std::vector<CTWAINValue>* pList) {
    const CTWAINValue known = CTWAINValue::Plain(current ? 1 : 0);
    const CTWAINValue other = CTWAINValue::Plain(current ? 0 : 1);
    pList->push_back(known);
    // Other nonzero results do not end the probe, since the value read back below decides whether
    // the switch moved.
    if (SetValue(CAP_FEEDERENABLED, TWTY_BOOL, TWON_ONEVALUE, false, other) == TWRC_FAILURE) {
        return kSessionBummer;
    }
    TW_UINT16 itemType = 0;
    CTWAINValue probed;
    const uint32_t got = GetCurrentValue(CAP_FEEDERENABLED, &itemType, &probed);
    if (got == TWRC_FAILURE) {
        return kSessionBummer;
    }
    // With 1 known and 0 tried, reading back 0 gives the list 1, 0; reading back 1 means the data
    // source kept its value, and the list stays at 1.
    if (got == 0 && !(probed == known)) {
        pList->push_back(probed);
    }
    // Puts the known value back even when the other was not taken, so that asking leaves the
    // feeder as it was.
    if (SetValue(CAP_FEEDERENABLED, TWTY_BOOL, TWON_ONEVALUE, false, known) == TWRC_FAILURE) {
        return kSessionBummer;
    }
    return 0;
}
