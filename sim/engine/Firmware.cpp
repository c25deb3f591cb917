// Firmware: the chunks received and the refused one, the image they lay out within its bound, and
// the end of a download with the revision it leaves.
#include "sim/engine/Firmware.h"

#include <algorithm>

namespace sim {
namespace {

// A bound on the image a download may lay out, so that a wild offset cannot exhaust memory.
constexpr DWORD kMaxImageBytes = 16 * 1024 * 1024;

} // namespace

Firmware::Firmware(SharedDeviceMutex mutex) : m_mutex(std::move(mutex)) {}

std::vector<FirmwareChunk> Firmware::Chunks() const {
    DeviceGuard lock(*m_mutex);
    return m_chunks;
}

unsigned Firmware::EndCommands() const {
    DeviceGuard lock(*m_mutex);
    return m_ends;
}

Bytes Firmware::Image() const {
    DeviceGuard lock(*m_mutex);
    Bytes image;
    for (const FirmwareChunk& chunk : m_chunks) {
        const std::size_t end = static_cast<std::size_t>(chunk.offset) + chunk.data.size();
        if (end > kMaxImageBytes) {
            continue;
        }
        if (image.size() < end) {
            image.resize(end, 0);
        }
        std::copy(chunk.data.begin(), chunk.data.end(), image.begin() + chunk.offset);
    }
    return image;
}

void Firmware::FailChunk(unsigned index, Sense sense) {
    DeviceGuard lock(*m_mutex);
    m_fail = std::make_pair(index, sense);
}

void Firmware::SetVersionAfterDownload(const std::string& version) {
    DeviceGuard lock(*m_mutex);
    m_versionAfter = version;
}

std::optional<Sense> Firmware::ReceiveChunk(DWORD offset, Bytes data) {
    DeviceGuard lock(*m_mutex);
    const unsigned index = m_received++;
    if (m_fail && m_fail->first == index) {
        return m_fail->second;
    }
    m_chunks.push_back({offset, std::move(data)});
    return std::nullopt;
}

std::optional<std::string> Firmware::End() {
    DeviceGuard lock(*m_mutex);
    ++m_ends;
    if (m_versionAfter.empty()) {
        return std::nullopt;
    }
    return m_versionAfter;
}

} // namespace sim
