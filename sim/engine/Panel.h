// The front panel: the queue of key events with the panel state byte (function number and duplex
// mode), the timed key level of product 01C2, the function-number indicator and duplex LED the
// host sets, the LCD colours and image, and the two feed-status buttons.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "sim/device/Bytes.h"
#include "sim/device/DeviceMutex.h"

namespace sim {

// Key-data bytes: bits 7-6 the kind of event, bits 5-4 the button code.
constexpr BYTE KeyData(BYTE kind, BYTE button) {
    return static_cast<BYTE>(((kind & 3) << 6) | ((button & 3) << 4));
}

class Panel {
public:
    explicit Panel(SharedDeviceMutex mutex);

    void QueueKeyEvent(BYTE keyData);
    std::size_t QueuedKeyEvents() const;
    // Bits 0-3 the function number on the display, bit 7 as the panel reports it (the duplex LED
    // is on while it is clear).
    void SetPanelState(BYTE state);
    BYTE PanelState() const;
    BYTE FunctionNumber() const;
    bool DuplexLedOn() const;

    // Product 01C2: the key is down from now for this much platform time; or down or up until
    // further notice.
    void PressKey(DWORD milliseconds);
    void SetKeyDown(bool down);

    void SetFeedButtons(bool dfdIgnore, bool dfdStop);

    // What the host set: every indicator byte written, the colours (background, text; RGB565) and
    // the image.
    std::vector<BYTE> IndicatorWrites() const;
    std::optional<std::pair<WORD, WORD>> Colors() const;
    std::optional<Bytes> LcdImage() const;

    // Device side.
    // E0 B2 of 12 bytes: panel state, header, up to 10 key-data bytes, taken from the queue.
    Bytes TakeKeyRecord();
    // E0 B2 of 2 bytes on the products with the indicator: panel state and header, nothing taken.
    Bytes PeekLedRecord() const;
    // E0 B2 of 2 bytes on 01C7 and 01A9: header and one key-data byte, taken from the queue.
    Bytes TakeShortKeyRecord();
    // E0 32 of 6 bytes on 01C2: byte 1 bit 0 set while the key is down.
    Bytes KeyLevelRecord() const;
    // Feed status byte 2: bit 0 DFDIgnore, bit 1 DFDStop.
    BYTE FeedButtons() const;
    void WriteIndicator(BYTE value);
    void WriteColors(WORD background, WORD text);
    void WriteImage(Bytes image);

private:
    SharedDeviceMutex m_mutex;
    std::deque<BYTE> m_keys;
    BYTE m_state = 0;
    bool m_bKeyDown = false;
    ULONGLONG m_ullKeyUpAt = 0; // 0: no timed press
    BYTE m_feedButtons = 0;
    std::vector<BYTE> m_indicatorWrites;
    std::optional<std::pair<WORD, WORD>> m_colors;
    std::optional<Bytes> m_image;
};

} // namespace sim
