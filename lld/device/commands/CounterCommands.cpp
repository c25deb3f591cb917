// The maintenance counters and their warning thresholds, the device clock and the firmware chunks.
#include <algorithm>
#include <cstring>

#include "lld/device/commands/EngineCommandCodes.h"
#include "lld/device/commands/EngineInterface.h"
#include "lld/device/commands/RecordDump.h"
#include "lld/device/records/ByteOrder.h"
#include "support/log/LogLine.h"

using namespace engine_commands;

namespace {

constexpr BYTE kFirmwareMode = 0x05;

// The multi-byte fields that GetAllCounters converts after a read. A DWORD added to AllCounters
// needs its offset here too, or callers would get it in the device's byte order.
const std::size_t kAllCountersFields[] = {
    offsetof(AllCounters, dwClearRollerScanCount), offsetof(AllCounters, dwRollerScanCount),
    offsetof(AllCounters, dwClearRollerScanWarning), offsetof(AllCounters, dwRollerScanWarning)};

} // namespace

// Builds its own command block because SendCommand10 keeps bytes 1 and 3 at zero, while this
// command needs a mode in byte 1 and a four-byte offset in bytes 2 to 5. An offset of 0x00012000
// goes out as 00 01 20 00, and a length of 0x1000 as 10 00 in bytes 7 and 8. As wLength is a WORD,
// one chunk holds at most 65535 bytes.
bool CEngineInterface::SendFirmware(const BYTE* pChunk, WORD wLength, DWORD dwOffset) {
    TraceEntered(u"SendFirmware");
    if (pChunk == nullptr) {
        // The end of a download.
        wLength = 0;
        // Cleared together with the length, so whatever the caller passed beside a null chunk
        // never reaches the device.
        dwOffset = 0;
    }
    const BYTE cdb[10] = {opcode::kWriteBuffer,
                          kFirmwareMode,
                          static_cast<BYTE>(dwOffset >> 24),
                          static_cast<BYTE>(dwOffset >> 16),
                          static_cast<BYTE>(dwOffset >> 8),
                          static_cast<BYTE>(dwOffset),
                          0x00,
                          static_cast<BYTE>(wLength >> 8),
                          static_cast<BYTE>(wLength),
                          0x00};
    // The cast only meets the shared signature, which takes one buffer pointer for both
    // directions; here the chunk is the source of a write. A null chunk goes with the no-data
    // direction and the zero length set above.
    const bool bResult = DoSCSICommand(cdb, sizeof(cdb), const_cast<BYTE*>(pChunk), wLength,
                                       pChunk != nullptr ? SCSI_DIRECTION_WRITE : SCSI_DIRECTION_NONE, true);
    return TraceExit(u"SendFirmware", bResult);
}

bool CEngineInterface::GetCounter(CounterData* pCounter) {
    TraceEntered(u"GetCounter");
    const bool bResult =
        SendCommand10(opcode::kVendorRead, vendor_read::kCounter, 0x00, 0x00, sizeof(CounterData),
                      reinterpret_cast<BYTE*>(pCounter), sizeof(CounterData), SCSI_DIRECTION_READ);
    // Converted in place, and only when the command succeeded: the bytes 00 00 01 2C then read as
    // 300. After a failure no conversion is made, so the count must not be used.
    if (bResult) {
        SwapField(pCounter, offsetof(CounterData, dwTotalCounter), sizeof(DWORD));
    }
    if (LogLevelOn(*this, LogWord::Data, LogEntryInfo)) {
        RecordDump dump;
        dump.Dword(u"dwTotalCounter", pCounter->dwTotalCounter);
        dump.Bytes(u"byReserved_0x04", pCounter->byReserved_0x04, sizeof(pCounter->byReserved_0x04));
        _LogDataFmtInfo(u"%s", dump.Text().c_str());
    }
    return TraceExit(u"GetCounter", bResult);
}

bool CEngineInterface::GetAllCounters(AllCounters* pCounters) {
    TraceEntered(u"GetAllCounters");
    // One length serves as both the allocation length and the transfer size, so the device is
    // asked for exactly what the data phase reads. The caller must still supply a whole
    // AllCounters for either group, since a failure clears the full record.
    const DWORD dwLength = IsGroupA() ? ALL_COUNTERS_LENGTH_GROUP_A : ALL_COUNTERS_LENGTH;
    const bool bResult = SendCommand10(opcode::kVendorRead, vendor_read::kAllCounters, 0x00, 0x00, dwLength,
                                       reinterpret_cast<BYTE*>(pCounters), dwLength, SCSI_DIRECTION_READ);
    if (bResult) {
        for (std::size_t offset : kAllCountersFields) {
            SwapField(pCounters, offset, sizeof(DWORD));
        }
    } else {
        *pCounters = AllCounters{};
    }
    return TraceExit(u"GetAllCounters", bResult);
}

// Sends a local copy, so the caller's record is neither changed nor passed on. pReset is read
// without a check and must not be null.
bool CEngineInterface::ClearWarning(const CounterReset* pReset) {
    TraceEntered(u"ClearWarning");
    // The reserved bytes go out as zero whatever the caller left there.
    CounterReset reset{};
    reset.byCleanRoller = pReset->byCleanRoller;
    if (LogLevelOn(*this, LogWord::Data, LogEntryInfo)) {
        RecordDump dump;
        dump.Byte(u"byCleanRoller", reset.byCleanRoller);
        dump.Bytes(u"byReserved_0x01", reset.byReserved_0x01, sizeof(reset.byReserved_0x01));
        _LogDataFmtInfo(u"%s", dump.Text().c_str());
    }
    const bool bResult =
        SendCommand10(opcode::kVendorWrite, vendor_write::kCounterReset, 0x00, 0x00, sizeof(reset),
                      reinterpret_cast<BYTE*>(&reset), sizeof(reset), SCSI_DIRECTION_WRITE);
    return TraceExit(u"ClearWarning", bResult);
}

// Unlike the overload above, this one sets the two warning limits. They travel in one record, so a
// caller who wants to change one must pass the present value of the other as well.
bool CEngineInterface::ClearWarning(DWORD dwCleaningThreshold, DWORD dwReplacementThreshold) {
    TraceEntered(u"ClearWarning");
    BYTE record[sizeof(WarningThresholds)] = {};
    // Written straight in wire order into a byte array, so no swap follows: 200000 is 0x00030D40
    // and is stored as 00 03 0D 40.
    PutBigEndian32(record + offsetof(WarningThresholds, dwClearRollerScanWarning), dwCleaningThreshold);
    PutBigEndian32(record + offsetof(WarningThresholds, dwRollerScanWarning), dwReplacementThreshold);
    // Either length must stay within sizeof(WarningThresholds), because the data is sent from the
    // local array of that size.
    const DWORD dwLength = IsGroupA() ? WARNING_THRESHOLDS_LENGTH_GROUP_A : WARNING_THRESHOLDS_LENGTH;
    const bool bResult = SendCommand10(opcode::kVendorWrite, vendor_write::kWarningThresholds, 0x00, 0x00,
                                       dwLength, record, dwLength, SCSI_DIRECTION_WRITE);
    return TraceExit(u"ClearWarning", bResult);
}

bool CEngineInterface::SetTime(const ClockData* pClock) {
    TraceEntered(u"SetTime");
    ClockData clock{};
    // Copies only what stands before the reserved bytes, which stay zero from the initialization.
    // This relies on the clock fields being first in ClockData. They are single bytes, so there is
    // no order to convert, and their values go out unchecked.
    std::memcpy(&clock, pClock, offsetof(ClockData, byReserved_0x06));
    KRN_LOG_INFO(*this, u"SetTime Params: ");
    if (LogLevelOn(*this, LogWord::Data, LogEntryInfo)) {
        RecordDump dump;
        dump.Byte(u"byYear", clock.byYear);
        dump.Byte(u"byMonth", clock.byMonth);
        dump.Byte(u"byDay", clock.byDay);
        dump.Byte(u"byHour", clock.byHour);
        dump.Byte(u"byMinute", clock.byMinute);
        dump.Byte(u"bySecond", clock.bySecond);
        dump.Bytes(u"byReserved_0x06", clock.byReserved_0x06, sizeof(clock.byReserved_0x06));
        _LogDataFmtInfo(u"%s", dump.Text().c_str());
    }
    const bool bResult = SendCommand10(opcode::kVendorWrite, vendor_write::kClock, 0x00, 0x00, sizeof(clock),
                                       reinterpret_cast<BYTE*>(&clock), sizeof(clock), SCSI_DIRECTION_WRITE);
    return TraceExit(u"SetTime", bResult);
}
