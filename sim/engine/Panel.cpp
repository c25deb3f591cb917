// Panel: the key events and key level, the panel state, the indicator, colours and image the host
// writes, the feed buttons, and the records the device answers with.
#include "sim/engine/Panel.h"

#include "platform/kernel32/clock.h"

namespace sim {
namespace {

// Models the front panel between a simulated user, who queues keys and sets states, and the host,
// which reads records and writes the display. Key events leave the queue in order when a Take
// method builds a record, while PeekLedRecord only reports them. The state byte is shared:
// SetPanelState replaces it, WriteIndicator changes part of it, and the key and LED records return
// it.
constexpr std::size_t kKeyRecordLength = 12;
// Two leading bytes and ten keys fill the 12-byte record, so the two constants must change
// together.
constexpr std::size_t kKeysPerRecord = 10;
constexpr std::size_t kKeyLevelLength = 6;

} // namespace

Panel::Panel(SharedDeviceMutex mutex) : m_mutex(std::move(mutex)) {}

void Panel::QueueKeyEvent(BYTE keyData) {
    DeviceGuard lock(*m_mutex);
    m_keys.push_back(keyData);
}

std::size_t Panel::QueuedKeyEvents() const {
    DeviceGuard lock(*m_mutex);
    return m_keys.size();
}

void Panel::SetPanelState(BYTE state) {
    DeviceGuard lock(*m_mutex);
    m_state = state;
}

BYTE Panel::PanelState() const {
    DeviceGuard lock(*m_mutex);
    return m_state;
}

BYTE Panel::FunctionNumber() const {
    DeviceGuard lock(*m_mutex);
    return static_cast<BYTE>(m_state & 0x0F);
}

bool Panel::DuplexLedOn() const {
    DeviceGuard lock(*m_mutex);
    return (m_state & 0x80) == 0;
}

// Replaces a key held by SetKeyDown with a timed press. At tick 10000, 200 ms reads as down
// through tick 10199 and up from 10200.
void Panel::PressKey(DWORD milliseconds) {
    DeviceGuard lock(*m_mutex);
    m_bKeyDown = false;
    m_ullKeyUpAt = GetTickCount64() + milliseconds;
}

void Panel::SetKeyDown(bool down) {
    DeviceGuard lock(*m_mutex);
    m_bKeyDown = down;
    // Cancels a running timed press; otherwise the key would still read as down after
    // SetKeyDown(false).
    m_ullKeyUpAt = 0;
}

void Panel::SetFeedButtons(bool dfdIgnore, bool dfdStop) {
    DeviceGuard lock(*m_mutex);
    m_feedButtons = static_cast<BYTE>((dfdIgnore ? 0x01 : 0) | (dfdStop ? 0x02 : 0));
}

std::vector<BYTE> Panel::IndicatorWrites() const {
    DeviceGuard lock(*m_mutex);
    return m_indicatorWrites;
}

std::optional<std::pair<WORD, WORD>> Panel::Colors() const {
    DeviceGuard lock(*m_mutex);
    return m_colors;
}

std::optional<Bytes> Panel::LcdImage() const {
    DeviceGuard lock(*m_mutex);
    return m_image;
}

Bytes Panel::TakeKeyRecord() {
    DeviceGuard lock(*m_mutex);
    Bytes record(kKeyRecordLength, 0);
    record[0] = m_state;
    std::size_t count = 0;
    while (count < kKeysPerRecord && !m_keys.empty()) {
        record[2 + count++] = m_keys.front();
        m_keys.pop_front();
    }
    // Computed after the keys are removed, so bit 7 means more are waiting. With 13 queued, the
    // first record has 0x8A and the second 0x03.
    record[1] = static_cast<BYTE>(count | (m_keys.empty() ? 0 : 0x80));
    return record;
}

Bytes Panel::PeekLedRecord() const {
    DeviceGuard lock(*m_mutex);
    const std::size_t count = std::min(m_keys.size(), kKeysPerRecord);
    // Gives the same header TakeKeyRecord would: 10 queued keys give 0x0A, 11 give 0x8A.
    return {m_state, static_cast<BYTE>(count | (m_keys.size() > kKeysPerRecord ? 0x80 : 0))};
}

Bytes Panel::TakeShortKeyRecord() {
    DeviceGuard lock(*m_mutex);
    if (m_keys.empty()) {
        return {0, 0};
    }
    const BYTE key = m_keys.front();
    m_keys.pop_front();
    // The count is 1, with bit 7 set if keys remain after this one: 0x81 or 0x01.
    return {static_cast<BYTE>(1 | (m_keys.empty() ? 0 : 0x80)), key};
}

Bytes Panel::KeyLevelRecord() const {
    DeviceGuard lock(*m_mutex);
    Bytes record(kKeyLevelLength, 0);
    // The zero test keeps an unset time from counting as a press.
    const bool down = m_bKeyDown || (m_ullKeyUpAt != 0 && GetTickCount64() < m_ullKeyUpAt);
    record[1] = down ? 0x01 : 0x00;
    return record;
}

BYTE Panel::FeedButtons() const {
    DeviceGuard lock(*m_mutex);
    return m_feedButtons;
}

// Bits 4 to 6 of the state are kept. From state 0xB2, writing 0x85 gives 0x35 and the LED reads as
// on; writing 0x05 instead gives 0xB5 and it reads as off.
void Panel::WriteIndicator(BYTE value) {
    DeviceGuard lock(*m_mutex);
    m_indicatorWrites.push_back(value);
    // The host sends bit 7 while the duplex LED is on; the panel state shows it inverted.
    m_state = static_cast<BYTE>((m_state & 0x70) | (value & 0x0F) | ((value & 0x80) ? 0 : 0x80));
}

void Panel::WriteColors(WORD background, WORD text) {
    DeviceGuard lock(*m_mutex);
    m_colors = std::make_pair(background, text);
}

void Panel::WriteImage(Bytes image) {
    DeviceGuard lock(*m_mutex);
    m_image = std::move(image);
}

} // namespace sim
