// Transcript: each list kept up to its limit, the records added while recording is on, and the
// lists and trace handed out.
#include "sim/device/Transcript.h"

#include <algorithm>

namespace sim {
namespace {

// Collects what passes between host and device in three bounded lists and hands out copies of
// them. Each Record overload checks the recording switch, then passes its entry to Keep, which
// appends it and drops the oldest entries beyond the limit. Readers and writers lock the same
// shared mutex, so a returned list is a snapshot that later records do not change.
template <typename Entry> void Keep(std::deque<Entry>& list, Entry entry, std::size_t limit) {
    list.push_back(std::move(entry));
    while (list.size() > limit) {
        list.pop_front();
    }
}

} // namespace

Transcript::Transcript(SharedDeviceMutex mutex) : m_mutex(std::move(mutex)) {}

void Transcript::SetLimit(std::size_t entries) {
    DeviceGuard lock(*m_mutex);
    // A limit of 0 becomes 1, because Keep trims after appending and would otherwise drop the
    // entry just added.
    m_limit = std::max<std::size_t>(entries, 1);
    // Trimmed here at once, since Keep shortens a list only when something is added to it. With 5
    // entries and a limit of 3, the two oldest go.
    while (m_operations.size() > m_limit) {
        m_operations.pop_front();
    }
    while (m_commands.size() > m_limit) {
        m_commands.pop_front();
    }
    while (m_violations.size() > m_limit) {
        m_violations.pop_front();
    }
}

std::vector<platform::UsbOperation> Transcript::Operations() const {
    DeviceGuard lock(*m_mutex);
    return {m_operations.begin(), m_operations.end()};
}

std::vector<std::string> Transcript::Trace() const {
    DeviceGuard lock(*m_mutex);
    std::vector<std::string> trace;
    for (const platform::UsbOperation& operation : m_operations) {
        trace.push_back(Describe(operation));
    }
    return trace;
}

std::vector<CommandRecord> Transcript::Commands() const {
    DeviceGuard lock(*m_mutex);
    return {m_commands.begin(), m_commands.end()};
}

std::vector<std::string> Transcript::CommandNames() const {
    DeviceGuard lock(*m_mutex);
    std::vector<std::string> names;
    for (const CommandRecord& command : m_commands) {
        names.push_back(command.name);
    }
    return names;
}

std::vector<Violation> Transcript::Violations() const {
    DeviceGuard lock(*m_mutex);
    return {m_violations.begin(), m_violations.end()};
}

// Empties the lists only; the limit, the kept bytes and the recording switch stay as set.
void Transcript::Clear() {
    DeviceGuard lock(*m_mutex);
    m_operations.clear();
    m_commands.clear();
    m_violations.clear();
}

void Transcript::SetKeptBytes(std::size_t bytes) {
    DeviceGuard lock(*m_mutex);
    m_keptBytes = std::min(bytes, kRecordedBytes);
}

std::size_t Transcript::KeptBytes() const {
    DeviceGuard lock(*m_mutex);
    return m_keptBytes;
}

void Transcript::SetRecording(bool on) {
    DeviceGuard lock(*m_mutex);
    m_recording = on;
}

void Transcript::Record(platform::UsbOperation operation) {
    DeviceGuard lock(*m_mutex);
    if (!m_recording) {
        return;
    }
    // With 4096 bytes kept, 5000 bytes of data are cut to the first 4096. Resizing alone leaves
    // the capacity allocated, hence the request to shrink it.
    if (operation.data.size() > m_keptBytes) {
        operation.data.resize(m_keptBytes);
        operation.data.shrink_to_fit();
    }
    Keep(m_operations, std::move(operation), m_limit);
}

void Transcript::Record(CommandRecord command) {
    DeviceGuard lock(*m_mutex);
    if (!m_recording) {
        return;
    }
    // Commands use the fixed bound, so SetKeptBytes(0) does not remove their data.
    if (command.dataOut.size() > kRecordedBytes) {
        command.dataOut.resize(kRecordedBytes);
    }
    Keep(m_commands, std::move(command), m_limit);
}

void Transcript::Record(Violation violation) {
    DeviceGuard lock(*m_mutex);
    if (!m_recording) {
        return;
    }
    Keep(m_violations, std::move(violation), m_limit);
}

} // namespace sim
