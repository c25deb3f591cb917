// Faults on demand: a jam, skew, double feed or open cover at a given sheet, the device vanishing
// in the middle of a data transfer, a given sense on a given command, data-in transfers that
// arrive in pieces over time or carry the status block behind their data, and a forced scanner
// status word. BUSY and becoming ready are
// conditions of the sense state (SenseState).
#pragma once

#include <optional>
#include <vector>

#include "sim/device/DeviceMutex.h"
#include "sim/engine/Sense.h"

namespace sim {

enum class SheetFault { Jam, Skew, DoubleFeed, CoverOpen };

// A command as faults name it: the opcode and, for the READ(10) and vendor commands, byte 2 (the
// data type or function code); -1 matches any.
struct CommandMatch {
    BYTE opcode = 0;
    int code = -1;
    bool Matches(const BYTE* cdb) const { return cdb[0] == opcode && (code < 0 || cdb[2] == code); }
};

class Faults {
public:
    explicit Faults(SharedDeviceMutex mutex);

    // When the sheet with this 1-based number (sheets fed since the scanner was made) is fed.
    void AtSheet(unsigned sheetNumber, SheetFault fault);
    // The occurrence-th matching command from now (1: the next) fails with this sense.
    void SenseOn(CommandMatch command, Sense sense, unsigned occurrence = 1);
    // The occurrence-th matching command from now sends half of its data phase and the device is
    // gone.
    void DisconnectDuring(CommandMatch command, unsigned occurrence = 1);
    // Every data-in transfer is sent in pieces of this many bytes, one more each delay of
    // platform time; 0 bytes: whole again.
    void SplitDataIn(DWORD pieceBytes, DWORD delayMs);
    // A data-in phase shorter than the host asked for ends with the status block in the same
    // transfer, where it fits the host's buffer behind the data; false: the status comes on its own.
    void StatusInDataTransfer(bool together);
    void ForceStatusWord(std::optional<DWORD> word);
    // The next count image reads find nothing (ILI, no data) while the buffer status still
    // reports data: a device that never hands over what it says it holds.
    void EmptyReads(unsigned count);
    void Clear();

    // Device side.
    std::optional<SheetFault> TakeSheetFault(unsigned sheetNumber);
    std::optional<Sense> TakeSense(const BYTE* cdb);
    bool TakeDisconnect(const BYTE* cdb);
    DWORD PieceBytes() const;
    DWORD PieceDelay() const;
    bool StatusWithData() const;
    std::optional<DWORD> StatusWord() const;
    bool TakeEmptyRead();

private:
    struct Armed {
        CommandMatch command;
        unsigned left;
        Sense sense;
    };
    SharedDeviceMutex m_mutex;
    std::vector<std::pair<unsigned, SheetFault>> m_sheetFaults;
    std::vector<Armed> m_senses;
    std::vector<Armed> m_disconnects;
    DWORD m_pieceBytes = 0;
    DWORD m_pieceDelay = 0;
    bool m_bStatusWithData = false;
    std::optional<DWORD> m_statusWord;
    unsigned m_emptyReads = 0;
};

} // namespace sim
