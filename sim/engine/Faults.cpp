// Faults: arming each kind, taking a sheet's fault or the first sense or disconnection due at a
// command, the empty reads, and the data-in and status settings the link reads.
#include "sim/engine/Faults.h"

#include <algorithm>

namespace sim {

// Keeps the faults a test arms until the device side asks for them. Sheet faults, senses and
// disconnections are used up when taken, and empty reads count down, while the data-in settings
// and the forced status word hold until changed or cleared. Senses and disconnections wait in
// separate lists, each with its own countdown, which TakeDue advances for every matching command.
Faults::Faults(SharedDeviceMutex mutex) : m_mutex(std::move(mutex)) {}

void Faults::AtSheet(unsigned sheetNumber, SheetFault fault) {
    DeviceGuard lock(*m_mutex);
    m_sheetFaults.emplace_back(sheetNumber, fault);
}

void Faults::SenseOn(CommandMatch command, Sense sense, unsigned occurrence) {
    DeviceGuard lock(*m_mutex);
    // An occurrence of 0 is treated as 1, the next matching command.
    m_senses.push_back({command, std::max(occurrence, 1u), sense});
}

void Faults::DisconnectDuring(CommandMatch command, unsigned occurrence) {
    DeviceGuard lock(*m_mutex);
    m_disconnects.push_back({command, std::max(occurrence, 1u), {}});
}

void Faults::SplitDataIn(DWORD pieceBytes, DWORD delayMs) {
    DeviceGuard lock(*m_mutex);
    m_pieceBytes = pieceBytes;
    m_pieceDelay = delayMs;
}

void Faults::StatusInDataTransfer(bool together) {
    DeviceGuard lock(*m_mutex);
    m_bStatusWithData = together;
}

void Faults::ForceStatusWord(std::optional<DWORD> word) {
    DeviceGuard lock(*m_mutex);
    m_statusWord = word;
}

void Faults::EmptyReads(unsigned count) {
    DeviceGuard lock(*m_mutex);
    // Replaces the count still left rather than adding to it.
    m_emptyReads = count;
}

bool Faults::TakeEmptyRead() {
    DeviceGuard lock(*m_mutex);
    if (m_emptyReads == 0) {
        return false;
    }
    --m_emptyReads;
    return true;
}

// Returns every setting to its initial value, so entries armed but not yet due are dropped too.
void Faults::Clear() {
    DeviceGuard lock(*m_mutex);
    m_emptyReads = 0;
    m_sheetFaults.clear();
    m_senses.clear();
    m_disconnects.clear();
    m_pieceBytes = 0;
    m_pieceDelay = 0;
    m_bStatusWithData = false;
    m_statusWord.reset();
}

// Takes one fault per call. If a sheet has two, the one armed first is returned and the other
// stays for a later call with the same number.
std::optional<SheetFault> Faults::TakeSheetFault(unsigned sheetNumber) {
    DeviceGuard lock(*m_mutex);
    for (auto it = m_sheetFaults.begin(); it != m_sheetFaults.end(); ++it) {
        if (it->first == sheetNumber) {
            // Copied before the erase, which invalidates the iterator.
            const SheetFault fault = it->second;
            m_sheetFaults.erase(it);
            return fault;
        }
    }
    return std::nullopt;
}

namespace {

// Counts the command against every armed entry it matches. The first that comes due is taken;
// another one due at the same command waits for the next.
template <typename List> typename List::iterator TakeDue(List& list, const BYTE* cdb) {
    auto due = list.end();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (!it->command.Matches(cdb)) {
            continue;
        }
        // An entry armed for occurrence 3 goes to 2 and then 1 on the first two matches and is due
        // on the third. One that is passed over stays at 1, so it is due again at the next match.
        if (it->left > 1) {
            --it->left;
        } else if (due == list.end()) {
            due = it;
        }
    }
    return due;
}

} // namespace

// Each call counts as one command, so asking twice about the same command would bring later
// entries due too early.
std::optional<Sense> Faults::TakeSense(const BYTE* cdb) {
    DeviceGuard lock(*m_mutex);
    const auto due = TakeDue(m_senses, cdb);
    if (due == m_senses.end()) {
        return std::nullopt;
    }
    const Sense sense = due->sense;
    m_senses.erase(due);
    return sense;
}

// Advances only the disconnection list; a sense armed for the same command keeps its own count.
bool Faults::TakeDisconnect(const BYTE* cdb) {
    DeviceGuard lock(*m_mutex);
    const auto due = TakeDue(m_disconnects, cdb);
    if (due == m_disconnects.end()) {
        return false;
    }
    m_disconnects.erase(due);
    return true;
}

DWORD Faults::PieceBytes() const {
    DeviceGuard lock(*m_mutex);
    return m_pieceBytes;
}

DWORD Faults::PieceDelay() const {
    DeviceGuard lock(*m_mutex);
    return m_pieceDelay;
}

bool Faults::StatusWithData() const {
    DeviceGuard lock(*m_mutex);
    return m_bStatusWithData;
}

std::optional<DWORD> Faults::StatusWord() const {
    DeviceGuard lock(*m_mutex);
    return m_statusWord;
}

} // namespace sim
