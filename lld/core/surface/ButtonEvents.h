// The panel's key events as the driver keeps them: for each of 16 buttons a latch and the press
// not yet taken (none, short, long), and the function number shown on the panel. One copy serves
// the whole process, so a press read through one scanner object is taken once, by any of them.
#pragma once

#include <array>
#include <mutex>

#include "lld/device/records/PanelRecords.h"
#include "platform/winapi/types.h"

constexpr int kButtonCount = 16;

enum ButtonPress : BYTE {
    BUTTON_PRESS_NONE = 0,
    BUTTON_PRESS_SHORT = 1,
    BUTTON_PRESS_LONG = 2,
};

struct ButtonEventState {
    std::array<BYTE, kButtonCount> abyLatch{};
    std::array<BYTE, kButtonCount> abyPending{};
    BYTE byFunctionNumber = 0;
};

// The button a key-data byte names on the product, with the panel state of its record.
int ButtonNumber(BYTE byKeyData, BYTE byPanelState, DWORD dwProductId);

// Applies the events of one record (at most as many as the record holds). True when one of them
// asks for the device's queue of events to be emptied.
bool ApplyKeyRecord(ButtonEventState& state, const KeyEvent& record, DWORD dwProductId);

class CKRNButtonEvents {
public:
    static CKRNButtonEvents& Instance();

    // Runs f on the state under the process-wide lock and answers what f answers.
    template <class F> auto With(F f) {
        std::lock_guard<std::mutex> guard(m_lock);
        return f(m_state);
    }

private:
    std::mutex m_lock;
    ButtonEventState m_state;
};
