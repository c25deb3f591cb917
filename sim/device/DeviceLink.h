// The device end of the two bulk pipes. On bulk-out it takes a 24-byte command block, then the
// data phase the CDB names (data header and data, in one transfer or several); on bulk-in it
// queues its answers, one transfer each: the data header with the data, then the status block
// (or both in one transfer, as Faults may ask). A read takes the front transfer whole when it
// fits, else what the buffer holds, leaving the rest; a pipe reset leaves the queue as it is.
// What does not fit the framing is recorded as a protocol violation and answered as the device
// would: CHECK CONDITION with ILLEGAL REQUEST. A reserved CDB byte that is not zero is recorded too,
// and the command carried out.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/usb/backend.h"
#include "sim/device/CommandDecoder.h"
#include "sim/device/DeviceMutex.h"

namespace sim {

class Faults;
class Transcript;

constexpr DWORD kCommandBlockLength = 24;
constexpr DWORD kDataHeaderLength = 12;
constexpr DWORD kStatusBlockLength = 16;

class DeviceLink {
public:
    // onWaiting is called, with the device's mutex held, whenever a read waits for data that is
    // queued but not yet due: only then has the device's time anything to serve.
    DeviceLink(SharedDeviceMutex mutex, CommandDecoder& decoder, Transcript& transcript, Faults& faults,
               std::function<void()> onWaiting = {});

    void Submit(const std::shared_ptr<platform::UsbRequest>& request);
    void Abort(const std::shared_ptr<platform::UsbRequest>& request);
    // Serves waiting reads whose data has become due.
    void Poll();
    // Ends every pending request with ERROR_DEVICE_NOT_CONNECTED and forgets the pipes' state.
    void Drop();
    bool Disconnected() const;
    void SetDisconnected(bool disconnected);
    // Transfers queued on bulk-in and not yet read.
    std::size_t QueuedInTransfers() const;

private:
    struct InTransfer {
        Bytes bytes;
        std::size_t offset = 0;
        ULONGLONG dueAt = 0;
        bool disconnectAfter = false; // the device vanishes once this transfer is read
    };

    void TakeOut(const std::shared_ptr<platform::UsbRequest>& request);
    void BeginCommand(const Bytes& block);
    void FinishCommand();
    void Violation(std::string text, const Bytes& bytes);
    // Answers a violation as a command that failed with this sense (no data).
    void RefuseCommand(const Sense& sense, bool dataIn);
    void QueueAnswer(const CommandAnswer& answer, bool dataIn);
    void QueueIn(Bytes bytes, ULONGLONG dueAt);
    void ServeReads();
    void NoteWaiting() const;
    // A read transfer's buffer, once sent, serves the next: a fresh one for every chunk of image
    // data is memory the system must map and clear again each time.
    void KeepBuffer(Bytes bytes);

    SharedDeviceMutex m_mutex;
    CommandDecoder& m_decoder;
    Transcript& m_transcript;
    Faults& m_faults;
    const std::function<void()> m_onWaiting;

    bool m_bExpectData = false;
    Bytes m_cdb;
    CommandShape m_shape;
    Bytes m_outData; // header and data of the data-out phase so far
    std::deque<InTransfer> m_in;
    Bytes m_keptBuffer;
    std::deque<std::shared_ptr<platform::UsbRequest>> m_waitingReads;
    bool m_bDisconnectAfterAnswer = false;
    bool m_bDisconnected = false;
};

} // namespace sim
