// A USB backend for tests: the test scripts what the device sends and which request fails how, and
// the backend records every operation the host performs on it (platform/usb/transcript.h).
//
// The bulk-in side is a queue of device transfers. A read takes the front transfer whole when it
// fits (the device ends it with a short packet), else as much as the buffer holds, leaving the
// rest for the next read. A read that finds nothing queued waits until something is. Faults apply
// to the next requests of a target, in the order they were scripted.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/usb/backend.h"
#include "platform/usb/transcript.h"

namespace testing_support {

using platform::UsbOperation;

class ScriptedUsbBackend : public platform::UsbBackend {
public:
    enum class Target { BulkIn, BulkOut, Control };

    ScriptedUsbBackend() = default;
    ~ScriptedUsbBackend() override;
    ScriptedUsbBackend(const ScriptedUsbBackend&) = delete;
    ScriptedUsbBackend& operator=(const ScriptedUsbBackend&) = delete;

    // One transfer from the device on the bulk-in pipe; an empty one is a zero-length packet.
    void QueueIn(std::vector<BYTE> transfer);
    // Once the queue is empty every read receives this transfer, cut to its buffer: with a
    // transfer as long as the reads, an endless stream.
    void RepeatIn(std::vector<BYTE> transfer);

    // The next request of the target gets the normal answer: a place holder that lets a fault
    // scripted after it hit a later request.
    void PassNext(Target target);
    // The next request of the target completes with this Win32 error.
    void FailNext(Target target, DWORD error);
    // The next request of the target never completes: only the host can end it.
    void HangNext(Target target);
    // The next request of the target completes this long (platform time) after it was started.
    void DelayNext(Target target, DWORD milliseconds);
    // The next request of the target hangs and completes with its normal answer when the host
    // aborts it, as a transfer that finished just as it was cancelled.
    void CompleteAfterCancelNext(Target target);
    // The next bulk-out request takes only this many bytes.
    void ShortWriteNext(DWORD bytes);

    // Every open answers this error (0: opens succeed).
    void SetOpenError(DWORD error);
    // The device goes: pending requests and every later one end with ERROR_DEVICE_NOT_CONNECTED,
    // opens with ERROR_FILE_NOT_FOUND. Reconnect brings it back, with its queue emptied.
    void Disconnect();
    void Reconnect();

    std::vector<UsbOperation> Operations() const;
    // The operations described, in order.
    std::vector<std::string> Trace() const;
    // The bulk-out transfers, in order.
    std::vector<std::vector<BYTE>> Written() const;
    std::size_t ReadCount() const;
    std::size_t OpenHandles() const;
    // Forgets the recorded operations.
    void ClearRecord();

    DWORD Open() override;
    void Close() override;
    void Submit(const std::shared_ptr<platform::UsbRequest>& request) override;
    void Abort(const std::shared_ptr<platform::UsbRequest>& request) override;

private:
    struct Fault {
        enum Kind { Pass, Error, Hang, Delay, CompleteAfterCancel, ShortWrite } kind;
        DWORD value;
    };
    struct Timed {
        std::shared_ptr<platform::UsbRequest> request;
        ULONGLONG due;
    };

    static Target TargetOf(const platform::UsbRequest& request);
    void AddFault(Target target, Fault fault);
    bool TakeFault(Target target, Fault* fault);
    void Record(UsbOperation operation);
    // The normal answer of the device, under the lock.
    void Answer(const std::shared_ptr<platform::UsbRequest>& request);
    void DeliverWaitingReads();
    void Deliver(platform::UsbRequest& request);
    void RunTimer();

    mutable std::mutex m_mutex;
    std::deque<Fault> m_faults[3];
    std::deque<std::vector<BYTE>> m_inQueue;
    std::vector<BYTE> m_repeatIn;
    bool m_bRepeat = false;
    std::deque<std::shared_ptr<platform::UsbRequest>> m_waitingReads;
    std::vector<std::shared_ptr<platform::UsbRequest>> m_held;
    std::vector<std::shared_ptr<platform::UsbRequest>> m_completeOnAbort;
    std::vector<Timed> m_timed;
    DWORD m_dwOpenError = 0;
    bool m_bConnected = true;
    std::size_t m_openHandles = 0;
    std::size_t m_reads = 0;
    std::vector<UsbOperation> m_operations;

    std::condition_variable m_timerWake;
    bool m_bStopping = false;
    std::thread m_timer;
};

} // namespace testing_support
