// A bare host for the simulated scanner: it opens the device file on the scanner's path and moves
// raw command blocks, data phases and status blocks with overlapped WriteFile and ReadFile, so the
// tests see exactly what the device sends. No host command code is involved.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "sim/device/SimulatedScanner.h"

namespace sim_tests {

using sim::Bytes;

inline constexpr DWORD kWaitMs = 5000;

// A CDB padded into its 24-byte command block.
Bytes CommandBlock(const Bytes& cdb);
// The data header and the data of an outgoing data phase.
Bytes DataPhase(const Bytes& data);
// A 10-byte READ(10) or vendor CDB with the 24-bit length in bytes 6 to 8.
Bytes Cdb10(BYTE opcode, BYTE code, DWORD length, BYTE byte4 = 0, BYTE byte5 = 0);

struct Answer {
    bool complete = false; // every phase went through
    Bytes data;            // the data received, without its header
    DWORD announced = 0;   // the data header's total length less 12
    BYTE status = 0xFF;
    DWORD reads = 0; // bulk-in reads of the data phase
};

class SimHost {
public:
    explicit SimHost(std::u16string path);
    ~SimHost();
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    // Bytes written, or the error as its negative.
    long long Write(const Bytes& bytes);
    // The bytes read; nullopt on a failure (error kept) or when nothing came within the wait.
    std::optional<Bytes> Read(DWORD room, DWORD waitMs = kWaitMs);
    DWORD LastError() const { return m_dwLastError; }
    bool ResetPipe(DWORD pipe);

    // One command as the transport frames it: the block, the data phase if any (reads ask for
    // length + 12 and read on while the header announces more), the status block.
    Answer Command(const Bytes& cdb, const Bytes& dataOut = {}, DWORD readLength = 0);
    // REQUEST SENSE of 18 bytes.
    sim::Bytes RequestSense();

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    HANDLE m_event = nullptr;
    DWORD m_dwLastError = 0;
};

// A scanner of the product attached at a path of its own, and a host that opened it.
class SimTest : public ::testing::Test {
protected:
    void Attach(WORD productId);
    void TearDown() override;

    sim::SimulatedScanner& Scanner() { return *scanner; }
    SimHost& Host() { return *host; }

    // Sense key, ASC and ASCQ of the pending sense, fetched by REQUEST SENSE.
    std::string SenseText();

    std::u16string path;
    std::shared_ptr<sim::SimulatedScanner> scanner;
    std::unique_ptr<SimHost> host;
};

std::string SenseOf(const Bytes& sense);

} // namespace sim_tests
