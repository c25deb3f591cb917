// A firmware download: the chunks of WRITE BUFFER with their offsets, the end command (a WRITE
// BUFFER without data), a chunk that the device refuses, and what the device becomes after the
// download (unit attention, and optionally a new revision).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/device/DeviceMutex.h"
#include "sim/engine/Sense.h"

namespace sim {

struct FirmwareChunk {
    DWORD offset = 0;
    Bytes data;
};

class Firmware {
public:
    explicit Firmware(SharedDeviceMutex mutex);

    std::vector<FirmwareChunk> Chunks() const;
    unsigned EndCommands() const;
    // The image as the chunks laid it out (gaps zero-filled).
    Bytes Image() const;
    // The chunk with this 0-based number (counted from the scanner's start) is refused.
    void FailChunk(unsigned index, Sense sense = senses::InternalCommandError);
    // The version the device reports after a completed download; empty: unchanged.
    void SetVersionAfterDownload(const std::string& version);

    // Device side. A chunk: the sense it is refused with, if it is.
    std::optional<Sense> ReceiveChunk(DWORD offset, Bytes data);
    // The end command: the version to take on, if any.
    std::optional<std::string> End();

private:
    SharedDeviceMutex m_mutex;
    std::vector<FirmwareChunk> m_chunks;
    unsigned m_received = 0;
    unsigned m_ends = 0;
    std::optional<std::pair<unsigned, Sense>> m_fail;
    std::string m_versionAfter;
};

} // namespace sim
