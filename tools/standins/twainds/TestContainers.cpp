// Building the one-value, enumeration and range containers of the answers, and reading the containers a
// MSG_SET sends.
#include "tools/standins/twainds/TestContainers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace test_twainds {
namespace {

// Translates between the capability table's doubles and the raw containers of the TWAIN interface.
// On the way out, BuildContainer picks the container form, converts each number to the current
// units, encodes it and hands over a block that the application then holds. On the way in,
// ReadSetContainer decodes the items, converts them back and also writes a readable form for the
// transcript. Both take the units factor as a parameter, so the caller has to pass the one in
// force. Lists sent with more items than this limit are refused.
constexpr TW_UINT32 kMaxItems = 256;

std::uint32_t Encode(TW_UINT16 itemType, double value) {
    if (itemType == TWTY_FIX32) {
        const std::int64_t fixed = std::llround(value * 65536.0);
        const auto whole = static_cast<std::uint16_t>(static_cast<std::uint64_t>(fixed >> 16) & 0xFFFFu);
        const auto frac = static_cast<std::uint16_t>(static_cast<std::uint64_t>(fixed) & 0xFFFFu);
        return whole | (static_cast<std::uint32_t>(frac) << 16);
    }
    // Passing through a signed 64-bit number keeps the two's complement bits of negatives: -1
    // becomes 0xFFFFFFFF, whose low half is a correct 16-bit -1.
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(std::llround(value)));
}

// Masks to the width of the type before any sign extension, because a one-value item is read as 32
// bits even when the type is narrower and the upper bits mean nothing then.
double Decode(TW_UINT16 itemType, std::uint32_t raw) {
    switch (itemType) {
    case TWTY_INT8:
        return static_cast<std::int8_t>(raw & 0xFFu);
    case TWTY_INT16:
        return static_cast<std::int16_t>(raw & 0xFFFFu);
    case TWTY_INT32:
        return static_cast<std::int32_t>(raw);
    case TWTY_UINT8:
        return raw & 0xFFu;
    case TWTY_UINT16:
        return raw & 0xFFFFu;
    case TWTY_BOOL:
        // Any nonzero value counts as 1, so that it matches the allowed values 0 and 1 of a flag.
        return (raw & 0xFFFFu) != 0 ? 1 : 0;
    case TWTY_FIX32:
        // Only the whole part is signed; the fraction is added. Whole -1 with fraction 0x8000
        // gives -1 + 0.5 = -0.5, the reverse of Encode.
        return static_cast<std::int16_t>(raw & 0xFFFFu) + static_cast<double>(raw >> 16) / 65536.0;
    default:
        return raw;
    }
}

std::uint32_t ReadItem(const TW_UINT8* items, std::size_t index, std::size_t size) {
    std::uint32_t raw = 0;
    std::memcpy(&raw, items + index * size, size);
    return raw;
}

// Copies the low `size` bytes of the number, as the platform is little-endian. List items are
// packed at their own width, so 16-bit items lie two bytes apart.
void WriteItem(TW_UINT8* items, std::size_t index, std::size_t size, std::uint32_t raw) {
    std::memcpy(items + index * size, &raw, size);
}

// Lengths multiply and resolutions divide, since a resolution counts dots per unit. In
// centimeters, 8.5 inches become 21.59, while 200 dots per inch become about 78.74 per centimeter.
double ToUnits(const TestCapability& capability, double value, double unitsPerInch) {
    if (capability.units == CapUnits::Length) {
        return value * unitsPerInch;
    }
    if (capability.units == CapUnits::Resolution) {
        return value / unitsPerInch;
    }
    return value;
}

// Exact reverse of ToUnits; both have to change together, or a value read with MSG_GET and sent
// back would no longer be the same.
double FromUnits(const TestCapability& capability, double value, double unitsPerInch) {
    if (capability.units == CapUnits::Length) {
        return value / unitsPerInch;
    }
    if (capability.units == CapUnits::Resolution) {
        return value * unitsPerInch;
    }
    return value;
}

// Used for the transcript only. Fixed-point values get at most six significant digits, which hides
// the small error of the fraction; other types print as whole numbers.
std::string Format(TW_UINT16 itemType, double value) {
    char text[32];
    if (itemType == TWTY_FIX32) {
        std::snprintf(text, sizeof text, "%g", value);
    } else {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    }
    return text;
}

// A block of `size` bytes, zeroed, locked; unlocked and handed over by Release.
class Block {
public:
    // Either step may fail, and Data() is then null. Callers have to check it before they write or
    // call Release.
    Block(const TestMemory& memory, std::size_t size)
        : m_memory(memory), m_handle(memory.Allocate(static_cast<TW_UINT32>(size))) {
        m_data = m_handle != nullptr ? static_cast<TW_UINT8*>(memory.Lock(m_handle)) : nullptr;
        if (m_data != nullptr) {
            std::memset(m_data, 0, size);
        }
    }
    // Frees the block when a function returns before Release. After Release the handle is null and
    // nothing happens here. A block that was allocated but could not be locked is freed without an
    // unlock.
    ~Block() {
        if (m_handle != nullptr) {
            if (m_data != nullptr) {
                m_memory.Unlock(m_handle);
            }
            m_memory.Free(m_handle);
        }
    }
    // A copy would unlock and free the same handle a second time.
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    TW_UINT8* Data() const { return m_data; }
    // Needs a block that was locked. Clearing the handle passes ownership to the caller, as the
    // destructor would otherwise free memory that the answer refers to. Pointers taken from Data()
    // must not be used afterwards.
    TW_HANDLE Release() {
        m_memory.Unlock(m_handle);
        m_data = nullptr;
        TW_HANDLE handle = m_handle;
        m_handle = nullptr;
        return handle;
    }

private:
    // Held by reference, so the TestMemory has to outlive the block.
    const TestMemory& m_memory;
    TW_HANDLE m_handle;
    TW_UINT8* m_data = nullptr;
};

void PutItemType(TW_UINT8* data, TW_UINT16 itemType) {
    std::memcpy(data, &itemType, sizeof itemType);
}

// Copies bytes instead of assigning through a pointer, because the two-byte item type in front can
// leave the number unaligned.
void PutUInt32(TW_UINT8* data, std::size_t offset, TW_UINT32 value) {
    std::memcpy(data + offset, &value, sizeof value);
}

TW_UINT32 GetUInt32(const TW_UINT8* data, std::size_t offset) {
    TW_UINT32 value = 0;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

// Uses the same tolerance as Allows, so a value accepted there is also found here. A value that is
// not in the list gives index 0.
std::size_t IndexOf(const std::vector<double>& values, double value) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (std::fabs(values[i] - value) <= 0.01) {
            return i;
        }
    }
    return 0;
}

} // namespace

TW_UINT16 BuildContainer(const TestMemory& memory, const TestCapability& capability, TW_UINT16 msg,
                         double unitsPerInch, TW_CAPABILITY& answer) {
    const TW_UINT16 type = capability.itemType;
    const std::size_t size = TWItemSize(type);
    // Only MSG_GETDEFAULT answers from the defaults; every other message uses the current values.
    const std::vector<double>& chosen = msg == MSG_GETDEFAULT ? capability.defaults : capability.current;
    const double value = chosen.empty() ? 0 : chosen.front();

    CapForm form = capability.form;
    // Only MSG_GET shows the list or range of choices; other messages give the plain value. Arrays
    // keep their form, as they may hold several values at once.
    if (msg != MSG_GET && form != CapForm::Array) {
        form = CapForm::OneValue;
    }
    std::vector<double> items;
    switch (form) {
    // An array lists the values that are set. An enumeration lists the values that could be set
    // and marks the current one by its index.
    case CapForm::Array:
        items = chosen;
        break;
    case CapForm::Enumeration:
        items = capability.allowed;
        break;
    default:
        break;
    }

    // Texts are handled ahead of the numeric forms: whatever the form or message, the answer is
    // one text, placed directly after the two-byte item type.
    if (type == TWTY_STR32) {
        Block block(memory, 2 + sizeof(TW_STR32));
        if (block.Data() == nullptr) {
            return TWCC_LOWMEMORY;
        }
        PutItemType(block.Data(), type);
        const std::size_t index = static_cast<std::size_t>(value);
        const std::string text = index < capability.texts.size() ? capability.texts[index] : std::string();
        // Copies at most one byte less than the text field holds, so the zeroed block always
        // leaves a terminator.
        std::memcpy(block.Data() + 2, text.data(), std::min(text.size(), sizeof(TW_STR32) - 1));
        answer.ConType = TWON_ONEVALUE;
        answer.hContainer = block.Release();
        return TWCC_SUCCESS;
    }

    std::size_t blockSize = sizeof(TW_ONEVALUE);
    TW_UINT16 conType = TWON_ONEVALUE;
    if (form == CapForm::Array) {
        // The size counts from the start of the list, since the items run on past the end of the
        // declared structure. An empty list still gets room for one item. Six 16-bit items need 12
        // bytes after the header.
        blockSize = offsetof(TW_ARRAY, ItemList) + std::max<std::size_t>(items.size(), 1) * size;
        conType = TWON_ARRAY;
    } else if (form == CapForm::Enumeration) {
        blockSize = offsetof(TW_ENUMERATION, ItemList) + std::max<std::size_t>(items.size(), 1) * size;
        conType = TWON_ENUMERATION;
    } else if (form == CapForm::Range) {
        blockSize = sizeof(TW_RANGE);
        conType = TWON_RANGE;
    }
    Block block(memory, blockSize);
    TW_UINT8* data = block.Data();
    if (data == nullptr) {
        return TWCC_LOWMEMORY;
    }
    PutItemType(data, type);
    // Units first, then the raw form. Limits and step pass through here as well: in centimeters, a
    // step of 1 dot per inch is sent as about 0.3937.
    const auto encode = [&](double item) { return Encode(type, ToUnits(capability, item, unitsPerInch)); };
    if (conType == TWON_ONEVALUE) {
        PutUInt32(data, offsetof(TW_ONEVALUE, Item), encode(value));
    } else if (conType == TWON_RANGE) {
        PutUInt32(data, offsetof(TW_RANGE, MinValue), encode(capability.minimum));
        PutUInt32(data, offsetof(TW_RANGE, MaxValue), encode(capability.maximum));
        PutUInt32(data, offsetof(TW_RANGE, StepSize), encode(capability.step));
        PutUInt32(data, offsetof(TW_RANGE, DefaultValue),
                  encode(capability.defaults.empty() ? 0 : capability.defaults.front()));
        PutUInt32(data, offsetof(TW_RANGE, CurrentValue), encode(value));
    } else {
        const std::size_t listOffset =
            conType == TWON_ARRAY ? offsetof(TW_ARRAY, ItemList) : offsetof(TW_ENUMERATION, ItemList);
        // Serves both list kinds, as the item count follows the item type in either structure.
        PutUInt32(data, offsetof(TW_ARRAY, NumItems), static_cast<TW_UINT32>(items.size()));
        if (conType == TWON_ENUMERATION) {
            PutUInt32(data, offsetof(TW_ENUMERATION, CurrentIndex),
                      static_cast<TW_UINT32>(IndexOf(items, value)));
            PutUInt32(data, offsetof(TW_ENUMERATION, DefaultIndex),
                      static_cast<TW_UINT32>(
                          IndexOf(items, capability.defaults.empty() ? 0 : capability.defaults.front())));
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            WriteItem(data + listOffset, i, size, encode(items[i]));
        }
    }
    answer.ConType = conType;
    // Has to follow the last write, because it unlocks the block.
    answer.hContainer = block.Release();
    return TWCC_SUCCESS;
}

// Expects `out` to be empty: array items are appended, and the check for a missing current item
// looks at whether any value is there. The container remains the caller's and is only locked and
// unlocked. `detail` is filled for refused containers too, so the transcript can show what was
// sent.
TW_UINT16 ReadSetContainer(const TestMemory& memory, const TW_CAPABILITY& request,
                           const TestCapability& capability, double unitsPerInch, TestSetRequest& out) {
    if (request.hContainer == nullptr) {
        return TWCC_BADVALUE;
    }
    const auto* data = static_cast<const TW_UINT8*>(memory.Lock(request.hContainer));
    if (data == nullptr) {
        return TWCC_BADVALUE;
    }
    TW_UINT16 itemType = 0;
    std::memcpy(&itemType, data, sizeof itemType);
    const std::size_t size = TWItemSize(itemType);
    TW_UINT16 condition = TWCC_SUCCESS;
    // The stored value is converted to inches or dots per inch, while the transcript text below
    // keeps the number as the application sent it.
    const auto value = [&](std::uint32_t raw) {
        return FromUnits(capability, Decode(itemType, raw), unitsPerInch);
    };
    const auto shown = [&](std::uint32_t raw) { return Format(itemType, Decode(itemType, raw)); };

    // The item type has to match exactly, with no conversion between types. A size of 0 means the
    // items could not be stepped through.
    if (itemType != capability.itemType || size == 0) {
        condition = TWCC_BADVALUE;
        out.detail = "type:" + std::to_string(itemType);
    } else if (itemType == TWTY_STR32 && request.ConType == TWON_ONEVALUE) {
        // The text follows the item type; a set block holds at most the text and its terminator.
        char text[sizeof(TW_STR32)] = {};
        std::memcpy(text, data + 2, sizeof(TW_STR32) - 1);
        out.text = text;
        out.detail = "one:" + std::to_string(itemType) + ":\"" + out.text + "\"";
    } else if (request.ConType == TWON_ONEVALUE) {
        const std::uint32_t raw = GetUInt32(data, offsetof(TW_ONEVALUE, Item));
        out.values = {value(raw)};
        out.detail = "one:" + std::to_string(itemType) + ":" + shown(raw);
    } else if (request.ConType == TWON_ARRAY || request.ConType == TWON_ENUMERATION) {
        const bool isArray = request.ConType == TWON_ARRAY;
        const TW_UINT32 count = GetUInt32(data, offsetof(TW_ARRAY, NumItems));
        const TW_UINT32 current = isArray ? 0 : GetUInt32(data, offsetof(TW_ENUMERATION, CurrentIndex));
        const std::size_t listOffset =
            isArray ? offsetof(TW_ARRAY, ItemList) : offsetof(TW_ENUMERATION, ItemList);
        std::string list;
        // The count comes from the application, so it is checked before it drives the loop. A
        // refused list appears as empty brackets in `detail`.
        if (count > kMaxItems) {
            condition = TWCC_BADVALUE;
        } else {
            for (TW_UINT32 i = 0; i < count; ++i) {
                const std::uint32_t raw = ReadItem(data + listOffset, i, size);
                list += (i == 0 ? "" : ",") + shown(raw);
                // An array takes every item, an enumeration only the one its index names, though
                // all go into the text. The 16-bit items 0, 1, 5 with index 2 set 5 and read
                // "enum:4:2:[0,1,5]".
                if (isArray) {
                    out.values.push_back(value(raw));
                } else if (i == current) {
                    out.values = {value(raw)};
                }
            }
            // An enumeration sets its current item; one without a valid current item sets nothing.
            if (!isArray && out.values.empty()) {
                condition = TWCC_BADVALUE;
            }
        }
        if (!isArray) {
            out.detail =
                "enum:" + std::to_string(itemType) + ":" + std::to_string(current) + ":[" + list + "]";
        } else {
            out.detail = "arr:" + std::to_string(itemType) + ":[" + list + "]";
        }
    } else {
        // A range is refused but named in the text; other kinds appear by their number.
        condition = TWCC_BADVALUE;
        out.detail =
            (request.ConType == TWON_RANGE ? "range:" : "con" + std::to_string(request.ConType) + ":") +
            std::to_string(itemType);
    }
    // All branches after the lock meet here, so a new one must set `condition` instead of
    // returning early.
    memory.Unlock(request.hContainer);
    return condition;
}

} // namespace test_twainds
