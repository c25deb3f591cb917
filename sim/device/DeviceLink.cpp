// DeviceLink: the command block and its data phase taken from bulk-out, the answers queued as
// bulk-in transfers and served to the reads, protocol violations, aborts and a disconnection.
#include "sim/device/DeviceLink.h"

#include <algorithm>
#include <cstdio>

#include "platform/kernel32/clock.h"
#include "platform/winapi/errors.h"
#include "sim/device/CdbFields.h"
#include "sim/device/Transcript.h"
#include "sim/engine/Faults.h"

namespace sim {
namespace {

using platform::UsbOperation;
using platform::UsbPipe;
using platform::UsbRequest;
using platform::UsbRequestKind;

constexpr WORD kCommandBlockType = 0x0001;
constexpr WORD kCommandBlockTag = 0x9000;
constexpr WORD kDataHeaderType = 0x0002;
constexpr WORD kDataHeaderTag = 0xB000;
// A data phase the device would have to hold in memory: far beyond any command of the set.
constexpr DWORD kMaxDataOut = 16 * 1024 * 1024;
// The largest buffer of a read transfer kept for the next: an image chunk's, and more.
constexpr std::size_t kMaxKeptBuffer = 16 * 1024 * 1024;

// Starts a data-in transfer in the buffer given, whose room it keeps.
Bytes Header(DWORD dataBytes, Bytes buffer = {}) {
    buffer.assign(kDataHeaderLength, 0);
    Put32(&buffer[0], dataBytes + kDataHeaderLength);
    Put16(&buffer[4], kDataHeaderType);
    Put16(&buffer[6], kDataHeaderTag);
    return buffer;
}

Bytes StatusBlock(BYTE status) {
    Bytes block(kStatusBlockLength, 0);
    Put32(&block[12], status);
    return block;
}

std::string Format(const char* format, DWORD a, DWORD b = 0) {
    char text[160];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}

} // namespace

DeviceLink::DeviceLink(SharedDeviceMutex mutex, CommandDecoder& decoder, Transcript& transcript,
                       Faults& faults, std::function<void()> onWaiting)
    : m_mutex(std::move(mutex)), m_decoder(decoder), m_transcript(transcript), m_faults(faults),
      m_onWaiting(std::move(onWaiting)) {}

void DeviceLink::Submit(const std::shared_ptr<UsbRequest>& request) {
    DeviceGuard lock(*m_mutex);
    m_transcript.Record(platform::SubmittedOperation(*request));
    if (m_bDisconnected) {
        request->Finish(ERROR_DEVICE_NOT_CONNECTED);
        return;
    }
    switch (request->Kind()) {
    case UsbRequestKind::BulkOut:
        TakeOut(request);
        break;
    case UsbRequestKind::BulkIn:
        m_waitingReads.push_back(request);
        if (m_bExpectData && m_in.empty()) {
            // The host waits for an answer while the device still waits for its data.
            Violation(Format("read while the data phase lacks %u of %u bytes",
                             static_cast<DWORD>(kDataHeaderLength + m_shape.length - m_outData.size()),
                             kDataHeaderLength + m_shape.length),
                      m_outData);
            RefuseCommand(senses::ParameterListLength, false);
        }
        ServeReads();
        break;
    case UsbRequestKind::ResetPipe:
        // Resetting bulk-in clears the host's side of the pipe only: what the device still had to
        // send stays queued (a host empties it by reading, as its flushing open does). Resetting
        // bulk-out abandons a command whose data phase has not come.
        if (request->Pipe() == UsbPipe::BulkOut) {
            m_bExpectData = false;
            m_outData.clear();
        }
        request->Finish(0);
        break;
    case UsbRequestKind::CancelPipe:
        // The device file has given up the pipe's transfers already; the device keeps its data.
        request->Finish(0);
        break;
    default:
        request->Finish(ERROR_INVALID_PARAMETER);
        break;
    }
}

void DeviceLink::Abort(const std::shared_ptr<UsbRequest>& request) {
    DeviceGuard lock(*m_mutex);
    m_transcript.Record(platform::AbortedOperation(*request));
    std::erase(m_waitingReads, request);
}

void DeviceLink::Poll() {
    DeviceGuard lock(*m_mutex);
    ServeReads();
}

void DeviceLink::Drop() {
    DeviceGuard lock(*m_mutex);
    std::deque<std::shared_ptr<UsbRequest>> reads;
    reads.swap(m_waitingReads);
    for (const auto& read : reads) {
        read->Finish(ERROR_DEVICE_NOT_CONNECTED);
    }
    m_in.clear();
    m_bExpectData = false;
    m_outData.clear();
    m_bDisconnectAfterAnswer = false;
}

bool DeviceLink::Disconnected() const {
    DeviceGuard lock(*m_mutex);
    return m_bDisconnected;
}

void DeviceLink::SetDisconnected(bool disconnected) {
    DeviceGuard lock(*m_mutex);
    m_bDisconnected = disconnected;
}

std::size_t DeviceLink::QueuedInTransfers() const {
    DeviceGuard lock(*m_mutex);
    return m_in.size();
}

void DeviceLink::TakeOut(const std::shared_ptr<UsbRequest>& request) {
    const Bytes& bytes = request->OutData();
    // The device takes every byte it is given; what they mean is decided below.
    request->Finish(0, static_cast<DWORD>(bytes.size()));
    if (!m_bExpectData) {
        BeginCommand(bytes);
        return;
    }
    const DWORD expected = kDataHeaderLength + m_shape.length;
    if (m_outData.size() + bytes.size() > expected) {
        Violation(Format("data phase of %u bytes where the command names %u",
                         static_cast<DWORD>(m_outData.size() + bytes.size()), expected),
                  bytes);
        RefuseCommand(senses::ParameterListLength, false);
        return;
    }
    m_outData.insert(m_outData.end(), bytes.begin(), bytes.end());
    if (m_outData.size() < expected) {
        return;
    }
    const BYTE* header = m_outData.data();
    if (Get32(header) != expected || Get16(header + 4) != kDataHeaderType ||
        Get16(header + 6) != kDataHeaderTag || Get32(header + 8) != 0) {
        Violation(
            Format("data header announcing %u bytes where the command names %u", Get32(header), expected),
            Bytes(m_outData.begin(), m_outData.begin() + kDataHeaderLength));
        RefuseCommand(senses::ParameterListLength, false);
        return;
    }
    FinishCommand();
}

void DeviceLink::BeginCommand(const Bytes& block) {
    if (!m_in.empty()) {
        std::size_t unread = 0;
        for (const InTransfer& transfer : m_in) {
            unread += transfer.bytes.size() - transfer.offset;
        }
        Violation(
            Format("command block while %u bytes of the last answer are unread", static_cast<DWORD>(unread)),
            block);
        m_in.clear();
    }
    m_cdb.assign(12, 0);
    if (block.size() != kCommandBlockLength) {
        Violation(Format("command block of %u bytes", static_cast<DWORD>(block.size())), block);
        RefuseCommand(senses::InvalidFieldInCdb, false);
        return;
    }
    std::copy(block.begin() + 12, block.end(), m_cdb.begin());
    if (Get32(block.data()) != kCommandBlockLength || Get16(block.data() + 4) != kCommandBlockType ||
        Get16(block.data() + 6) != kCommandBlockTag || Get32(block.data() + 8) != 0) {
        Violation("command block with a bad signature", block);
        RefuseCommand(senses::InvalidFieldInCdb, false);
        return;
    }
    m_shape = CommandDecoder::Shape(m_cdb.data());
    if (const std::optional<std::size_t> reserved = FirstSetReservedByte(m_cdb.data())) {
        // The device goes by the fields it knows and carries the command out all the same.
        char text[160];
        std::snprintf(text, sizeof(text), "CDB byte %zu of %s is reserved but holds %02X", *reserved,
                      m_shape.name.c_str(), m_cdb[*reserved]);
        Violation(text, block);
    }
    m_bDisconnectAfterAnswer = m_faults.TakeDisconnect(m_cdb.data());
    if (m_shape.phase == DataPhase::Out && m_shape.length > 0) {
        if (m_shape.length > kMaxDataOut) {
            Violation(Format("data phase of %u bytes announced", m_shape.length), block);
            RefuseCommand(senses::InvalidFieldInCdb, false);
            return;
        }
        m_bExpectData = true;
        m_outData.clear();
        if (m_bDisconnectAfterAnswer) {
            // Gone before the data phase completes.
            m_bDisconnected = true;
            Drop();
        }
        return;
    }
    FinishCommand();
}

void DeviceLink::FinishCommand() {
    const Bytes dataOut = m_outData.size() > kDataHeaderLength
                              ? Bytes(m_outData.begin() + kDataHeaderLength, m_outData.end())
                              : Bytes{};
    m_bExpectData = false;
    m_outData.clear();
    const CommandAnswer answer = m_decoder.Execute(m_cdb.data(), m_shape, dataOut);
    QueueAnswer(answer, m_shape.phase == DataPhase::In && m_shape.length > 0);
}

void DeviceLink::Violation(std::string text, const Bytes& bytes) {
    m_transcript.Record(sim::Violation{std::move(text), bytes});
}

void DeviceLink::RefuseCommand(const Sense& sense, bool dataIn) {
    m_bExpectData = false;
    m_outData.clear();
    const CommandAnswer answer = m_decoder.Reject(m_cdb.data(), "refused: " + m_shape.name, sense);
    QueueAnswer(answer, dataIn);
}

void DeviceLink::QueueAnswer(const CommandAnswer& answer, bool dataIn) {
    const ULONGLONG now = GetTickCount64();
    const Bytes status = StatusBlock(answer.status);
    if (!dataIn) {
        if (m_bDisconnectAfterAnswer) {
            m_bDisconnectAfterAnswer = false;
            m_bDisconnected = true;
            Drop();
            return;
        }
        QueueIn(status, now);
        ServeReads();
        return;
    }
    // The status may ride behind the data only while the transfer still ends short of the host's
    // buffer: a host knows from a short transfer that the data phase is over.
    const std::size_t dataSize = answer.DataSize();
    const bool bStatusWithData = m_faults.StatusWithData() && dataSize + kStatusBlockLength < m_shape.length;
    // The header, the data and maybe the status in one buffer, built once from the device's data.
    Bytes transfer = Header(static_cast<DWORD>(dataSize), std::move(m_keptBuffer));
    m_keptBuffer = Bytes();
    transfer.reserve(kDataHeaderLength + dataSize + (bStatusWithData ? kStatusBlockLength : 0));
    transfer.insert(transfer.end(), answer.DataBytes(), answer.DataBytes() + dataSize);
    if (dataSize == 0 && !bStatusWithData) {
        // Nothing to send: a header that announces no data ends the data phase short, and the
        // status follows on its own. Sent together they could fill a host buffer meant for a
        // short record and pass for data.
        QueueIn(std::move(transfer), now);
        QueueIn(status, now);
        ServeReads();
        return;
    }
    if (m_bDisconnectAfterAnswer) {
        m_bDisconnectAfterAnswer = false;
        transfer.resize(transfer.size() / 2);
        QueueIn(std::move(transfer), now);
        m_in.back().disconnectAfter = true;
        ServeReads();
        return;
    }
    if (bStatusWithData) {
        transfer.insert(transfer.end(), status.begin(), status.end());
    }
    const DWORD piece = m_faults.PieceBytes();
    ULONGLONG due = now;
    if (piece == 0) {
        QueueIn(std::move(transfer), due);
    } else {
        for (std::size_t offset = 0; offset < transfer.size(); offset += piece) {
            const std::size_t end = std::min<std::size_t>(transfer.size(), offset + piece);
            QueueIn(Bytes(transfer.begin() + offset, transfer.begin() + end), due);
            if (end < transfer.size()) {
                due += m_faults.PieceDelay();
            }
        }
    }
    if (!bStatusWithData) {
        QueueIn(status, due);
    }
    ServeReads();
}

void DeviceLink::QueueIn(Bytes bytes, ULONGLONG dueAt) {
    InTransfer transfer;
    transfer.bytes = std::move(bytes);
    transfer.dueAt = dueAt;
    m_in.push_back(std::move(transfer));
    NoteWaiting();
}

void DeviceLink::ServeReads() {
    const ULONGLONG now = GetTickCount64();
    while (!m_waitingReads.empty() && !m_in.empty() && m_in.front().dueAt <= now) {
        InTransfer& front = m_in.front();
        const std::shared_ptr<UsbRequest> read = m_waitingReads.front();
        m_waitingReads.pop_front();
        const DWORD take =
            static_cast<DWORD>(std::min<std::size_t>(front.bytes.size() - front.offset, read->Length()));
        if (!read->Receive(front.bytes.data() + front.offset, take)) {
            continue; // completed by the host already
        }
        UsbOperation delivered;
        delivered.kind = UsbOperation::Delivered;
        delivered.pipe = static_cast<DWORD>(UsbPipe::BulkIn);
        delivered.length = take;
        // Only what the transcript keeps of it.
        const std::size_t kept = std::min<std::size_t>(take, m_transcript.KeptBytes());
        delivered.data.assign(front.bytes.begin() + front.offset, front.bytes.begin() + front.offset + kept);
        m_transcript.Record(std::move(delivered));
        front.offset += take;
        if (front.offset == front.bytes.size()) {
            const bool disconnect = front.disconnectAfter;
            KeepBuffer(std::move(front.bytes));
            m_in.pop_front();
            if (disconnect) {
                m_bDisconnected = true;
                Drop();
                return;
            }
        }
    }
    NoteWaiting();
}

void DeviceLink::NoteWaiting() const {
    if (!m_waitingReads.empty() && !m_in.empty() && m_onWaiting) {
        m_onWaiting();
    }
}

void DeviceLink::KeepBuffer(Bytes bytes) {
    if (bytes.capacity() > m_keptBuffer.capacity() && bytes.capacity() <= kMaxKeptBuffer) {
        m_keptBuffer = std::move(bytes);
    }
}

} // namespace sim
