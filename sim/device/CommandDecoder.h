// The device's command interpreter: it learns from each CDB which data phase the command has and
// how long it is, and then executes the command against the parts of the device, giving the
// status, the data to send back and the sense a CHECK CONDITION leaves.
#pragma once

#include <optional>
#include <string>

#include "sim/device/Bytes.h"
#include "sim/engine/Sense.h"

namespace sim {

class Counters;
class Faults;
class Firmware;
class HostRecords;
class Identity;
class Panel;
class ScanEngine;
class SenseState;
class Transcript;

constexpr BYTE kStatusGood = 0x00;
constexpr BYTE kStatusCheckCondition = 0x02;
constexpr BYTE kStatusBusy = 0x08;

enum class DataPhase { None, In, Out };

struct CommandShape {
    DataPhase phase = DataPhase::None;
    DWORD length = 0; // the transfer or allocation length of the CDB
    std::string name;
};

struct CommandAnswer {
    BYTE status = kStatusGood;
    Bytes data; // data-in only
    // Image data served in place instead of data (ScanAnswer::view): valid while the command is
    // carried out under the device's lock.
    ByteView view;
    std::optional<Sense> sense;

    const BYTE* DataBytes() const { return view.data != nullptr ? view.data : data.data(); }
    std::size_t DataSize() const { return view.data != nullptr ? view.size : data.size(); }
};

struct DeviceParts {
    Identity& identity;
    SenseState& sense;
    HostRecords& received;
    ScanEngine& scan;
    Panel& panel;
    Counters& counters;
    Firmware& firmware;
    Faults& faults;
    Transcript& transcript;
};

class CommandDecoder {
public:
    explicit CommandDecoder(DeviceParts parts);

    // What the command block asks for, from the CDB alone.
    static CommandShape Shape(const BYTE* cdb);
    // Runs the command; dataOut holds the data phase without its header.
    CommandAnswer Execute(const BYTE* cdb, const CommandShape& shape, const Bytes& dataOut);
    // A command the link could not take as framed: CHECK CONDITION with this sense, recorded
    // under the name given.
    CommandAnswer Reject(const BYTE* cdb, const std::string& name, const Sense& sense);

private:
    CommandAnswer Run(const BYTE* cdb, const CommandShape& shape, const Bytes& dataOut);
    CommandAnswer Read10(const BYTE* cdb, DWORD length);
    CommandAnswer VendorRead(const BYTE* cdb, DWORD length);
    CommandAnswer VendorWrite(const BYTE* cdb, const Bytes& data);
    CommandAnswer SetWindow(const Bytes& data);
    CommandAnswer SendGamma(const BYTE* cdb, const Bytes& data);
    CommandAnswer WriteBuffer(const BYTE* cdb, const Bytes& data);
    CommandAnswer Imprinter(const BYTE* cdb, const Bytes& data);
    CommandAnswer PatchCode(const Bytes& data);
    static bool IsMediaCommand(const BYTE* cdb);

    DeviceParts m_parts;
};

} // namespace sim
