// Hopper: loading sheets or a generated load, refilling, changing a waiting sheet, the size code,
// and taking the next sheet to feed.
#include "sim/engine/Hopper.h"

namespace sim {

// Queues the sheets waiting to be fed and hands them out from the front, in the order they were
// loaded. Loads append at the back, so they add to what is waiting. Take removes a sheet and
// raises the fed count, which neither Clear nor a new load resets.
Hopper::Hopper(SharedDeviceMutex mutex) : m_mutex(std::move(mutex)) {}

void Hopper::Load(Sheet sheet) {
    DeviceGuard lock(*m_mutex);
    m_sheets.push_back(std::move(sheet));
}

void Hopper::Load(std::vector<Sheet> sheets) {
    DeviceGuard lock(*m_mutex);
    for (Sheet& sheet : sheets) {
        m_sheets.push_back(std::move(sheet));
    }
}

void Hopper::LoadGenerated(unsigned count, bool duplex, DWORD pageLength) {
    DeviceGuard lock(*m_mutex);
    m_lastLoad = GeneratedLoad{count, duplex, pageLength};
    for (unsigned number = 1; number <= count; ++number) {
        m_sheets.push_back(MakeGeneratedSheet(number, duplex, pageLength));
    }
}

bool Hopper::Refill() {
    DeviceGuard lock(*m_mutex);
    if (!m_lastLoad) {
        return false;
    }
    // LoadGenerated locks the mutex again while this method holds it, so the mutex must allow the
    // same thread to relock. The arguments are passed by value, so replacing m_lastLoad there does
    // not affect them.
    LoadGenerated(m_lastLoad->count, m_lastLoad->duplex, m_lastLoad->pageLength);
    return true;
}

// Keeps the last generated load, so Refill still works afterwards.
void Hopper::Clear() {
    DeviceGuard lock(*m_mutex);
    m_sheets.clear();
}

bool Hopper::Change(std::size_t index, const std::function<void(Sheet&)>& change) {
    DeviceGuard lock(*m_mutex);
    if (index >= m_sheets.size()) {
        return false;
    }
    // The callback runs under the lock, and its reference must not outlive the call.
    change(m_sheets[index]);
    return true;
}

std::size_t Hopper::Count() const {
    DeviceGuard lock(*m_mutex);
    return m_sheets.size();
}

bool Hopper::Empty() const {
    DeviceGuard lock(*m_mutex);
    return m_sheets.empty();
}

unsigned Hopper::Fed() const {
    DeviceGuard lock(*m_mutex);
    return m_fed;
}

void Hopper::SetSizeCode(BYTE code) {
    DeviceGuard lock(*m_mutex);
    m_sizeCode = static_cast<BYTE>(code & 0x0F);
}

BYTE Hopper::SizeCode() const {
    DeviceGuard lock(*m_mutex);
    return m_sizeCode;
}

std::optional<Sheet> Hopper::Take() {
    DeviceGuard lock(*m_mutex);
    if (m_sheets.empty()) {
        return std::nullopt;
    }
    Sheet sheet = std::move(m_sheets.front());
    m_sheets.pop_front();
    ++m_fed;
    return sheet;
}

} // namespace sim
