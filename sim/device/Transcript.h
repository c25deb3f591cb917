// Everything that passed between host and device: every pipe operation (written down as
// platform/usb/transcript.h says), every decoded command with its answer, and every protocol
// violation the device noticed (a malformed command block, a data phase of the wrong length, a read
// of a page the device does not hold).
//
// A simulator may run for a long time: each list keeps its latest entries up to a limit, and the
// bytes kept of a pipe operation stop at kRecordedBytes (its length field keeps the full count).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/usb/transcript.h"
#include "sim/device/DeviceMutex.h"
#include "sim/engine/Sense.h"

namespace sim {

constexpr std::size_t kRecordedBytes = 4096;
constexpr std::size_t kDefaultTranscriptLimit = 100000;

struct CommandRecord {
    Bytes cdb;        // the 12 CDB bytes of the command block
    std::string name; // "TEST UNIT READY", "READ image", "E0 86 counter" ...
    DWORD length = 0; // the transfer length the CDB names
    Bytes dataOut;    // the data the host sent, without its header (at most kRecordedBytes)
    DWORD dataIn = 0; // the data bytes the device sent
    BYTE status = 0;  // SCSI status
    Sense sense;      // with CHECK CONDITION: the sense the device set
};

struct Violation {
    std::string text;
    Bytes bytes; // what the device received, where it matters
};

class Transcript {
public:
    explicit Transcript(SharedDeviceMutex mutex);

    std::vector<platform::UsbOperation> Operations() const;
    std::vector<std::string> Trace() const;
    std::vector<CommandRecord> Commands() const;
    // The names of the decoded commands, in order.
    std::vector<std::string> CommandNames() const;
    std::vector<Violation> Violations() const;
    void Clear();
    // The number of entries each list keeps (at least 1).
    void SetLimit(std::size_t entries);
    // The bytes kept of a pipe operation's data, at most kRecordedBytes (its default). A simulator
    // that nobody asks for its pipe operations keeps none: every chunk of image data would
    // otherwise leave a record of kRecordedBytes behind, memory the system maps afresh each time
    // until the list is full.
    void SetKeptBytes(std::size_t bytes);
    std::size_t KeptBytes() const;
    // Off, nothing is recorded (every list stays as it was) until it is switched on again: for a
    // simulator that runs long and that nobody asks what passed.
    void SetRecording(bool on);

    void Record(platform::UsbOperation operation);
    void Record(CommandRecord command);
    void Record(Violation violation);

private:
    SharedDeviceMutex m_mutex;
    std::size_t m_limit = kDefaultTranscriptLimit;
    std::size_t m_keptBytes = kRecordedBytes;
    bool m_recording = true;
    std::deque<platform::UsbOperation> m_operations;
    std::deque<CommandRecord> m_commands;
    std::deque<Violation> m_violations;
};

} // namespace sim
