// The button number of a key event, its record applied to the button states, and the one
// process-wide copy of them.
#include "lld/core/surface/ButtonEvents.h"

#include <algorithm>

#include "lld/device/access/ProductTable.h"

namespace {

// Decodes key events and keeps the button states. The top two bits of a key-data byte give the
// kind of event and the next two the button code, which ButtonNumber maps for the product.
// ApplyKeyRecord changes the state it is given without locking, so the shared copy has to be
// reached through CKRNButtonEvents::With.
constexpr BYTE kKindMask = 0xC0;
constexpr BYTE kKindRelease = 0x00;
constexpr BYTE kKindPress = 0x40;
constexpr BYTE kKindLongPress = 0x80;
constexpr BYTE kButtonCodeMask = 0x30;
constexpr BYTE kPanelStateAlternate = 0x80;

bool CodeIsButton(DWORD dwProductId) {
    return engine_commands::TraitsOf(dwProductId).buttons == engine_commands::ButtonCoding::CodeIsButton;
}

} // namespace

// Key byte 0x50 carries code 1: button 1 where the code is the button, otherwise button 4. Results
// stay within 0 to 6, inside the state's arrays.
int ButtonNumber(BYTE byKeyData, BYTE byPanelState, DWORD dwProductId) {
    const int iCode = (byKeyData & kButtonCodeMask) >> 4;
    if (CodeIsButton(dwProductId)) {
        return iCode;
    }
    switch (iCode) {
    case 0:
        return (byPanelState & kPanelStateAlternate) != 0 ? 3 : 2;
    case 1:
        return 4;
    case 2:
        return 6;
    default:
        return 5;
    }
}

bool ApplyKeyRecord(ButtonEventState& state, const KeyEvent& record, DWORD dwProductId) {
    // The count comes from the device, so it is capped at the size of byKeyData to keep the loop
    // inside the record.
    const std::size_t count = std::min<std::size_t>(
        record.Header.byRemainAndNumEvents & KEY_EVENTS_COUNT_MASK, sizeof(record.Data.byKeyData));
    bool bDrain = false;
    for (std::size_t i = 0; i < count; ++i) {
        const BYTE byKeyData = record.Data.byKeyData[i];
        const int n = ButtonNumber(byKeyData, record.byPanelState, dwProductId);
        if (!CodeIsButton(dwProductId)) {
            state.byFunctionNumber = record.byPanelState & PANEL_FUNCTION_MASK;
        }
        BYTE& byLatch = state.abyLatch[n];
        BYTE& byPending = state.abyPending[n];
        switch (byKeyData & kKindMask) {
        case kKindRelease:
            byLatch = 0;
            byPending = BUTTON_PRESS_NONE;
            break;
        case kKindPress:
            // The latch flips with each press: the first sets a short press, a second without a
            // release only clears the latch. After a long press the latch is 2, so the next press
            // clears it and leaves the pending long press alone.
            if (byLatch == 0) {
                byPending = BUTTON_PRESS_SHORT;
            }
            byLatch = byLatch == 0 ? 1 : 0;
            break;
        case kKindLongPress:
            byLatch = 2;
            byPending = BUTTON_PRESS_LONG;
            break;
        default:
            // The remaining kind, 0xC0, asks for the drain but keeps a pending press; the record's
            // other events are still applied.
            bDrain = true;
            byLatch = 0;
            break;
        }
    }
    return bDrain;
}

CKRNButtonEvents& CKRNButtonEvents::Instance() {
    static CKRNButtonEvents events;
    return events;
}
