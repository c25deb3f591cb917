// CommandDecoder: the shape of each CDB, and each command carried out against the device's parts:
// the reads and writes of the set and its vendor's, set window, gamma, write buffer, imprinter and
// patch code, with the names the transcript gives them and the refusals of what does not fit.
#include "sim/device/CommandDecoder.h"

#include <algorithm>
#include <cstdio>

#include "sim/device/CommandCodes.h"
#include "sim/device/HostRecords.h"
#include "sim/device/Identity.h"
#include "sim/device/Transcript.h"
#include "sim/engine/Counters.h"
#include "sim/engine/Faults.h"
#include "sim/engine/Firmware.h"
#include "sim/engine/Panel.h"
#include "sim/engine/ScanEngine.h"
#include "sim/engine/SenseState.h"

namespace sim {
namespace {

constexpr DWORD kWindowHeaderLength = 8;
constexpr DWORD kGammaBlockLength = 266;
constexpr DWORD kGammaOffset = 10;
constexpr DWORD kImprinterHead = 7;
constexpr DWORD kImprinterMaxText = 72;
constexpr DWORD kPatchCodeLength = 86;
constexpr DWORD kLcdImageLength = 2560;

std::string Hex(BYTE value) {
    char text[4];
    std::snprintf(text, sizeof(text), "%02X", value);
    return text;
}

std::string ReadName(BYTE type) {
    switch (type) {
    case read_type::kImage:
        return "READ image";
    case read_type::kPageImageInfo:
        return "READ page image information";
    case read_type::kDocumentStatus:
        return "READ document status";
    case read_type::kPatchCode:
        return "READ patch code";
    case read_type::kControlSheet:
        return "READ control sheet";
    case read_type::kSupportInfo:
        return "READ support information";
    case read_type::kPageStatus:
        return "READ page status";
    default:
        return "READ " + Hex(type);
    }
}

std::string VendorName(BYTE command, BYTE code) {
    const char* what = nullptr;
    if (command == opcode::kVendorRead) {
        switch (code) {
        case vendor_read::kScannerStatus:
            what = "scanner status";
            break;
        case vendor_read::kKeyLevel:
            what = "key level";
            break;
        case vendor_read::kBoardRecord:
            what = "board record";
            break;
        case vendor_read::kVersion:
            what = "version";
            break;
        case vendor_read::kCounter:
            what = "counter";
            break;
        case vendor_read::kSerialNumber:
            what = "serial number";
            break;
        case vendor_read::kAllCounters:
            what = "all counters";
            break;
        case vendor_read::kSleepTime:
            what = "sleep time";
            break;
        case vendor_read::kFeedStatus:
            what = "feed status";
            break;
        case vendor_read::kKeyEvent:
            what = "key event";
            break;
        case vendor_read::kMaxLength:
            what = "maximum length";
            break;
        default:
            break;
        }
    } else {
        switch (code) {
        case vendor_write::kWakeOrSleep:
            what = "wake or sleep";
            break;
        case vendor_write::kClock:
            what = "clock";
            break;
        case vendor_write::kManualFeedTimeout:
            what = "manual-feed time-out";
            break;
        case vendor_write::kCounterReset:
            what = "counter reset";
            break;
        case vendor_write::kWarningThresholds:
            what = "warning thresholds";
            break;
        case vendor_write::kSleepTime:
            what = "sleep time";
            break;
        case vendor_write::kColors:
            what = "colours";
            break;
        case vendor_write::kLcdImage:
            what = "LCD image";
            break;
        case vendor_write::kIndicator:
            what = "indicator";
            break;
        default:
            break;
        }
    }
    std::string name = Hex(command) + " " + Hex(code);
    return what != nullptr ? name + " " + what : name;
}

CommandAnswer Good() {
    return {};
}

CommandAnswer Check(const Sense& sense) {
    CommandAnswer answer;
    answer.status = kStatusCheckCondition;
    answer.sense = sense;
    return answer;
}

CommandAnswer Data(Bytes data) {
    CommandAnswer answer;
    answer.data = std::move(data);
    return answer;
}

CommandAnswer FromScan(ScanAnswer scan, Transcript& transcript, const BYTE* cdb) {
    if (!scan.violation.empty()) {
        transcript.Record(Violation{scan.violation, Bytes(cdb, cdb + 12)});
    }
    CommandAnswer answer;
    answer.data = std::move(scan.data);
    answer.view = scan.view;
    if (scan.sense) {
        answer.status = kStatusCheckCondition;
        answer.sense = scan.sense;
    }
    return answer;
}

// Fixed records must be asked for with exactly their length.
bool Fits(DWORD length, DWORD expected, CommandAnswer* refusal) {
    if (length == expected) {
        return true;
    }
    *refusal = Check(senses::InvalidFieldInCdb);
    return false;
}

} // namespace

CommandDecoder::CommandDecoder(DeviceParts parts) : m_parts(parts) {}

CommandShape CommandDecoder::Shape(const BYTE* cdb) {
    CommandShape shape;
    const DWORD length10 = Get24(cdb + 6);
    switch (cdb[0]) {
    case opcode::kTestUnitReady:
        shape.name = "TEST UNIT READY";
        break;
    case opcode::kRequestSense:
        shape = {DataPhase::In, cdb[4], "REQUEST SENSE"};
        break;
    case opcode::kInquiry:
        shape = {DataPhase::In, cdb[4], "INQUIRY"};
        break;
    case opcode::kReleaseUnit:
        shape.name = "RELEASE UNIT";
        break;
    case opcode::kScan:
        shape.name = "SCAN";
        break;
    case opcode::kSetWindow:
        shape = {DataPhase::Out, length10, length10 == 0 ? "SET WINDOW empty" : "SET WINDOW"};
        break;
    case opcode::kRead10:
        shape = {DataPhase::In, length10, ReadName(cdb[2])};
        break;
    case opcode::kSend:
        shape = {DataPhase::Out, length10, "SEND gamma"};
        break;
    case opcode::kObjectPosition:
        shape.name = cdb[1] == 0x01 ? "OBJECT POSITION load" : "OBJECT POSITION unload";
        break;
    case opcode::kBufferStatus:
        shape = {DataPhase::In, length10, "GET DATA BUFFER STATUS"};
        break;
    case opcode::kWriteBuffer: {
        // The chunk length is 16 bits in bytes 7 and 8 (byte 6 is reserved).
        const DWORD chunkLength = Get16(cdb + 7);
        shape = {DataPhase::Out, chunkLength, chunkLength == 0 ? "WRITE BUFFER end" : "WRITE BUFFER"};
        break;
    }
    case opcode::kVendorRead:
        shape = {DataPhase::In, length10, VendorName(cdb[0], cdb[2])};
        break;
    case opcode::kVendorWrite:
        shape = {DataPhase::Out, length10, VendorName(cdb[0], cdb[2])};
        break;
    case opcode::kImprinter:
        shape = {DataPhase::Out, length10, "E4 imprinter"};
        break;
    case opcode::kPatchCode:
        shape = {DataPhase::Out, length10, "E6 patch code"};
        break;
    default:
        shape.name = "unknown " + Hex(cdb[0]);
        break;
    }
    return shape;
}

bool CommandDecoder::IsMediaCommand(const BYTE* cdb) {
    return cdb[0] == opcode::kTestUnitReady || cdb[0] == opcode::kScan || cdb[0] == opcode::kObjectPosition ||
           cdb[0] == opcode::kBufferStatus || (cdb[0] == opcode::kRead10 && cdb[2] == read_type::kImage);
}

CommandAnswer CommandDecoder::Execute(const BYTE* cdb, const CommandShape& shape, const Bytes& dataOut) {
    CommandAnswer answer = Run(cdb, shape, dataOut);
    if (shape.phase == DataPhase::In && answer.data.size() > shape.length) {
        answer.data.resize(shape.length); // never more than the host asked for
    }
    if (shape.phase == DataPhase::In && answer.view.size > shape.length) {
        answer.view.size = shape.length;
    }
    CommandRecord record;
    record.cdb.assign(cdb, cdb + 12);
    record.name = shape.name;
    record.length = shape.length;
    // Only what the transcript keeps of it.
    record.dataOut.assign(dataOut.begin(), dataOut.begin() + std::min(dataOut.size(), kRecordedBytes));
    record.dataIn = static_cast<DWORD>(answer.DataSize());
    record.status = answer.status;
    if (answer.status == kStatusCheckCondition) {
        const Sense sense = answer.sense.value_or(senses::InternalCommandError);
        m_parts.sense.SetPending(sense);
        record.sense = sense;
    }
    m_parts.transcript.Record(std::move(record));
    return answer;
}

CommandAnswer CommandDecoder::Reject(const BYTE* cdb, const std::string& name, const Sense& sense) {
    m_parts.sense.SetPending(sense);
    CommandRecord record;
    record.cdb.assign(cdb, cdb + 12);
    record.name = name;
    record.status = kStatusCheckCondition;
    record.sense = sense;
    m_parts.transcript.Record(std::move(record));
    return Check(sense);
}

CommandAnswer CommandDecoder::Run(const BYTE* cdb, const CommandShape& shape, const Bytes& dataOut) {
    const BYTE command = cdb[0];
    if (command != opcode::kRequestSense) {
        // The sense of a command lives until the next command.
        m_parts.sense.ClearPending();
    }
    if (const std::optional<Sense> injected = m_parts.faults.TakeSense(cdb)) {
        return Check(*injected);
    }
    if (command != opcode::kRequestSense && m_parts.sense.TakeBusy()) {
        CommandAnswer busy;
        busy.status = kStatusBusy;
        return busy;
    }
    if (shape.name.rfind("unknown", 0) == 0) {
        return Check(senses::InvalidOpcode);
    }
    if (command != opcode::kRequestSense && command != opcode::kInquiry) {
        if (const std::optional<Sense> attention = m_parts.sense.TakeUnitAttention()) {
            return Check(*attention);
        }
    }
    if (IsMediaCommand(cdb)) {
        if (const std::optional<Sense> notReady = m_parts.sense.TakeNotReady()) {
            return Check(*notReady);
        }
    }
    CommandAnswer refusal;
    switch (command) {
    case opcode::kTestUnitReady:
        return Good();
    case opcode::kRequestSense: {
        Bytes record = m_parts.sense.TakeForRequestSense().Encode();
        record.resize(std::min<std::size_t>(record.size(), shape.length));
        return Data(std::move(record));
    }
    case opcode::kInquiry: {
        if ((cdb[1] & 0x01) != 0) {
            return Check(senses::InvalidFieldInCdb);
        }
        Bytes record = m_parts.identity.Inquiry();
        record.resize(std::min<std::size_t>(record.size(), shape.length));
        return Data(std::move(record));
    }
    case opcode::kReleaseUnit:
        m_parts.scan.ReleaseUnit();
        return Good();
    case opcode::kScan:
        if (const std::optional<Sense> sense = m_parts.scan.Scan()) {
            return Check(*sense);
        }
        return Good();
    case opcode::kSetWindow:
        if (shape.length == 0) {
            m_parts.received.ClearWindows();
            m_parts.scan.WindowsChanged();
            return Good();
        }
        return SetWindow(dataOut);
    case opcode::kRead10:
        return Read10(cdb, shape.length);
    case opcode::kSend:
        return SendGamma(cdb, dataOut);
    case opcode::kObjectPosition:
        if (cdb[1] > 0x01) {
            return Check(senses::InvalidFieldInCdb);
        }
        if (const std::optional<Sense> sense = m_parts.scan.ObjectPosition(cdb[1] == 0x01)) {
            return Check(*sense);
        }
        return Good();
    case opcode::kBufferStatus:
        if (!Fits(shape.length, 12, &refusal)) {
            return refusal;
        }
        return FromScan(m_parts.scan.BufferStatus(), m_parts.transcript, cdb);
    case opcode::kWriteBuffer:
        return WriteBuffer(cdb, dataOut);
    case opcode::kVendorRead:
        return VendorRead(cdb, shape.length);
    case opcode::kVendorWrite:
        return VendorWrite(cdb, dataOut);
    case opcode::kImprinter:
        return Imprinter(cdb, dataOut);
    case opcode::kPatchCode:
        return PatchCode(dataOut);
    default:
        return Check(senses::InvalidOpcode);
    }
}

CommandAnswer CommandDecoder::Read10(const BYTE* cdb, DWORD length) {
    CommandAnswer refusal;
    ScanEngine& scan = m_parts.scan;
    switch (cdb[2]) {
    case read_type::kImage:
        if (length == 0) {
            return Good();
        }
        return FromScan(scan.ReadImage(cdb[4], cdb[5], length), m_parts.transcript, cdb);
    case read_type::kPageImageInfo:
        if (!Fits(length, 16, &refusal)) {
            return refusal;
        }
        return FromScan(scan.PageImageInfo(cdb[5]), m_parts.transcript, cdb);
    case read_type::kDocumentStatus:
        if (!Fits(length, 6, &refusal)) {
            return refusal;
        }
        return FromScan(scan.DocumentStatus(), m_parts.transcript, cdb);
    case read_type::kPatchCode:
        if (!Fits(length, 6, &refusal)) {
            return refusal;
        }
        return FromScan(scan.PatchCode(cdb[4], cdb[5]), m_parts.transcript, cdb);
    case read_type::kControlSheet:
        if (!Fits(length, 2, &refusal)) {
            return refusal;
        }
        return FromScan(scan.ControlSheet(cdb[4], cdb[5]), m_parts.transcript, cdb);
    case read_type::kSupportInfo:
        if (!Fits(length, kSupportInfoLength, &refusal)) {
            return refusal;
        }
        return Data(m_parts.identity.SupportInfo());
    case read_type::kPageStatus:
        if (!Fits(length, 6, &refusal)) {
            return refusal;
        }
        return FromScan(scan.PageStatus(cdb[4], cdb[5]), m_parts.transcript, cdb);
    default:
        return Check(senses::InvalidFieldInCdb);
    }
}

CommandAnswer CommandDecoder::VendorRead(const BYTE* cdb, DWORD length) {
    CommandAnswer refusal;
    Identity& identity = m_parts.identity;
    switch (cdb[2]) {
    case vendor_read::kScannerStatus: {
        if (!Fits(length, 12, &refusal)) {
            return refusal;
        }
        Bytes record(12, 0);
        Put32(&record[4], m_parts.scan.StatusWord());
        return Data(std::move(record));
    }
    case vendor_read::kKeyLevel:
        if (!identity.HasKeyLevel()) {
            return Check(senses::InvalidFieldInCdb);
        }
        if (!Fits(length, 6, &refusal)) {
            return refusal;
        }
        return Data(m_parts.panel.KeyLevelRecord());
    case vendor_read::kBoardRecord:
        if (!Fits(length, kBoardRecordLength, &refusal)) {
            return refusal;
        }
        return Data(identity.BoardRecord());
    case vendor_read::kVersion:
        if (!Fits(length, identity.VersionLength(), &refusal)) {
            return refusal;
        }
        return Data(identity.VersionRecord());
    case vendor_read::kCounter:
        if (!Fits(length, 14, &refusal)) {
            return refusal;
        }
        return Data(m_parts.counters.CounterRecord());
    case vendor_read::kSerialNumber:
        if (!Fits(length, kSerialNumberLength, &refusal)) {
            return refusal;
        }
        return Data(identity.SerialNumber());
    case vendor_read::kAllCounters:
        if (!Fits(length, identity.AllCountersLength(), &refusal)) {
            return refusal;
        }
        return Data(m_parts.counters.AllCountersRecord(length));
    case vendor_read::kSleepTime: {
        // The 4-byte form exists only on a device with a power-off timer.
        const DWORD expected = m_parts.counters.PowerOffSupported() ? 4 : 2;
        if (!Fits(length, expected, &refusal)) {
            return refusal;
        }
        return Data(m_parts.counters.SleepRecord(length));
    }
    case vendor_read::kFeedStatus: {
        if (!Fits(length, 4, &refusal)) {
            return refusal;
        }
        Bytes record(4, 0);
        record[1] = m_parts.scan.FeedConditions();
        record[2] = m_parts.panel.FeedButtons();
        return Data(std::move(record));
    }
    case vendor_read::kKeyEvent:
        if (identity.HasShortKeyRecord()) {
            if (!Fits(length, 2, &refusal)) {
                return refusal;
            }
            return Data(m_parts.panel.TakeShortKeyRecord());
        }
        if (!identity.HasIndicator()) {
            return Check(senses::InvalidFieldInCdb);
        }
        if (length == 12) {
            return Data(m_parts.panel.TakeKeyRecord());
        }
        if (length == 2) {
            return Data(m_parts.panel.PeekLedRecord());
        }
        return Check(senses::InvalidFieldInCdb);
    case vendor_read::kMaxLength:
        if (!identity.HasSrgb()) {
            return Check(senses::InvalidFieldInCdb);
        }
        if (!Fits(length, kMaxLengthRecordLength, &refusal)) {
            return refusal;
        }
        return Data(identity.MaxLengthRecord());
    default:
        return Check(senses::InvalidFieldInCdb);
    }
}

CommandAnswer CommandDecoder::VendorWrite(const BYTE* cdb, const Bytes& data) {
    const auto length = static_cast<DWORD>(data.size());
    const auto expect = [&](DWORD expected) { return length == expected; };
    const CommandAnswer badLength = Check(senses::ParameterListLength);
    switch (cdb[2]) {
    case vendor_write::kWakeOrSleep:
        if (!expect(2)) {
            return badLength;
        }
        if (data[1] != 0 || (data[0] != 0x05 && data[0] != 0x85)) {
            return Check(senses::InvalidFieldInParameters);
        }
        m_parts.counters.SetAsleep(data[0] == 0x85);
        return Good();
    case vendor_write::kClock: {
        if (!expect(12)) {
            return badLength;
        }
        ClockRecord clock{1900 + data[0], data[1], data[2], data[3], data[4], data[5], data};
        if (clock.month < 1 || clock.month > 12 || clock.day < 1 || clock.day > 31 || clock.hour > 23 ||
            clock.minute > 59 || clock.second > 60) {
            return Check(senses::InvalidFieldInParameters);
        }
        m_parts.received.SetClock(std::move(clock));
        return Good();
    }
    case vendor_write::kManualFeedTimeout:
        if (!expect(2)) {
            return badLength;
        }
        m_parts.received.SetManualFeedTimeout(Get16(data.data()));
        return Good();
    case vendor_write::kCounterReset:
        if (!expect(4)) {
            return badLength;
        }
        if (!m_parts.counters.Reset(data[0])) {
            return Check(senses::InvalidFieldInParameters);
        }
        return Good();
    case vendor_write::kWarningThresholds:
        if (!expect(m_parts.identity.ThresholdsLength())) {
            return badLength;
        }
        m_parts.counters.WriteThresholds(data);
        return Good();
    case vendor_write::kSleepTime:
        if (!expect(m_parts.counters.PowerOffSupported() ? 4 : 2)) {
            return badLength;
        }
        m_parts.counters.WriteSleepRecord(data);
        return Good();
    case vendor_write::kColors:
        if (!expect(4)) {
            return badLength;
        }
        m_parts.panel.WriteColors(Get16(data.data()), Get16(data.data() + 2));
        return Good();
    case vendor_write::kLcdImage:
        if (!expect(kLcdImageLength)) {
            return badLength;
        }
        m_parts.panel.WriteImage(data);
        return Good();
    case vendor_write::kIndicator:
        if (!m_parts.identity.HasIndicator()) {
            return Check(senses::InvalidFieldInCdb);
        }
        if (!expect(2)) {
            return badLength;
        }
        m_parts.panel.WriteIndicator(data[0]);
        return Good();
    default:
        return Check(senses::InvalidFieldInCdb);
    }
}

CommandAnswer CommandDecoder::SetWindow(const Bytes& data) {
    // The device takes the descriptor length its capability names.
    const DWORD blockLength = m_parts.identity.HasSrgb() ? 84 : 66;
    if (data.size() != kWindowHeaderLength + blockLength || Get16(data.data() + 6) != blockLength) {
        return Check(senses::ParameterListLength);
    }
    const Bytes descriptor(data.begin() + kWindowHeaderLength, data.end());
    ReceivedWindow window;
    DecodeWindow(descriptor, static_cast<WORD>(blockLength), &window);
    if (window.id != 0x00 && window.id != 0x80 && window.id != 0x40 && window.id != 0xC0) {
        return Check(senses::InvalidFieldInParameters);
    }
    m_parts.scan.WindowsChanged();
    m_parts.received.AddWindow(std::move(window));
    return Good();
}

CommandAnswer CommandDecoder::SendGamma(const BYTE* cdb, const Bytes& data) {
    if ((cdb[2] != 0x03 && cdb[2] != 0x05) || cdb[5] > 4) {
        return Check(senses::InvalidFieldInCdb);
    }
    if (data.size() != kGammaBlockLength) {
        return Check(senses::ParameterListLength);
    }
    m_parts.received.AddGamma({cdb[2], cdb[5], Bytes(data.begin() + kGammaOffset, data.end())});
    return Good();
}

CommandAnswer CommandDecoder::WriteBuffer(const BYTE* cdb, const Bytes& data) {
    if (cdb[1] != 0x05) {
        return Check(senses::InvalidFieldInCdb);
    }
    if (data.empty()) {
        if (const std::optional<std::string> version = m_parts.firmware.End()) {
            m_parts.identity.SetFirmwareVersion(*version);
            m_parts.identity.SetFirmwareRevision(*version);
        }
        // The new firmware starts: the host must see that the device was reset.
        m_parts.sense.RaiseUnitAttention();
        return Good();
    }
    if (const std::optional<Sense> sense = m_parts.firmware.ReceiveChunk(Get32(cdb + 2), data)) {
        return Check(*sense);
    }
    return Good();
}

CommandAnswer CommandDecoder::Imprinter(const BYTE* cdb, const Bytes& data) {
    if (cdb[1] > 0x01) {
        return Check(senses::InvalidFieldInCdb);
    }
    if (data.size() < kImprinterHead || data.size() > kImprinterHead + kImprinterMaxText) {
        return Check(senses::ParameterListLength);
    }
    // Support information byte 0: bit 1 front pre-scan imprinter, bit 0 back post-scan imprinter.
    const BYTE units = m_parts.identity.SupportInfo()[0];
    if ((cdb[1] == 0x01 && (units & 0x02) == 0) || (cdb[1] == 0x00 && (units & 0x01) == 0)) {
        return Check(senses::NoImprinter);
    }
    ImprinterRecord record;
    record.which = cdb[1];
    record.raw = data;
    record.text.assign(data.begin() + kImprinterHead, data.end());
    m_parts.received.AddImprinter(std::move(record));
    return Good();
}

CommandAnswer CommandDecoder::PatchCode(const Bytes& data) {
    if (data.size() != kPatchCodeLength) {
        return Check(senses::ParameterListLength);
    }
    m_parts.received.SetPatchCode(data);
    return Good();
}

} // namespace sim
