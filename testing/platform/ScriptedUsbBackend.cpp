// ScriptedUsbBackend: the scripted answers and failures, the requests pending and completed, its timer on the
// platform clock, and the transcript of every operation.
#include "testing/platform/ScriptedUsbBackend.h"

#include <algorithm>
#include <chrono>

#include "platform/kernel32/clock.h"
#include "platform/winapi/errors.h"

namespace testing_support {
namespace {

using platform::UsbRequest;
using platform::UsbRequestKind;

// The timer looks at the platform clock at least this often, so that a speed change is seen.
constexpr std::chrono::milliseconds kTimerSlice(5);

// Requests are matched by pointer identity, so two separate requests with equal contents are
// different entries.
bool Contains(const std::vector<std::shared_ptr<UsbRequest>>& list,
              const std::shared_ptr<UsbRequest>& request) {
    return std::find(list.begin(), list.end(), request) != list.end();
}

} // namespace

// The stop flag is set under the mutex because RunTimer reads it there. The join has to come after
// that lock is released: the timer thread needs the mutex again to return from its wait, and
// joining while holding it would deadlock. With no delay ever submitted there is no thread, hence
// the joinable test.
ScriptedUsbBackend::~ScriptedUsbBackend() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
    }
    m_timerWake.notify_all();
    if (m_timer.joinable()) {
        m_timer.join();
    }
}

void ScriptedUsbBackend::QueueIn(std::vector<BYTE> transfer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inQueue.push_back(std::move(transfer));
    // A read that was already waiting is answered here, under the same lock, so no later read can
    // take the transfer first.
    DeliverWaitingReads();
}

void ScriptedUsbBackend::RepeatIn(std::vector<BYTE> transfer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_repeatIn = std::move(transfer);
    m_bRepeat = true;
    DeliverWaitingReads();
}

void ScriptedUsbBackend::PassNext(Target target) {
    AddFault(target, {Fault::Pass, 0});
}

void ScriptedUsbBackend::FailNext(Target target, DWORD error) {
    AddFault(target, {Fault::Error, error});
}

void ScriptedUsbBackend::HangNext(Target target) {
    AddFault(target, {Fault::Hang, 0});
}

void ScriptedUsbBackend::DelayNext(Target target, DWORD milliseconds) {
    AddFault(target, {Fault::Delay, milliseconds});
}

void ScriptedUsbBackend::CompleteAfterCancelNext(Target target) {
    AddFault(target, {Fault::CompleteAfterCancel, 0});
}

void ScriptedUsbBackend::ShortWriteNext(DWORD bytes) {
    AddFault(Target::BulkOut, {Fault::ShortWrite, bytes});
}

void ScriptedUsbBackend::SetOpenError(DWORD error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dwOpenError = error;
}

// Scripted faults, the open error and the count of open handles survive a disconnect; only the
// incoming data and the pending requests go.
void ScriptedUsbBackend::Disconnect() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bConnected = false;
    m_inQueue.clear();
    m_bRepeat = false;
    // The requests are gathered before the lists are cleared, so these shared pointers keep them
    // alive until they are finished. Finish runs with m_mutex held, and the mutex is not
    // recursive, so nothing it triggers on this thread may call back into the backend.
    std::vector<std::shared_ptr<UsbRequest>> running(m_waitingReads.begin(), m_waitingReads.end());
    running.insert(running.end(), m_held.begin(), m_held.end());
    running.insert(running.end(), m_completeOnAbort.begin(), m_completeOnAbort.end());
    for (const Timed& timed : m_timed) {
        running.push_back(timed.request);
    }
    m_waitingReads.clear();
    m_held.clear();
    m_completeOnAbort.clear();
    m_timed.clear();
    for (const auto& request : running) {
        request->Finish(ERROR_DEVICE_NOT_CONNECTED);
    }
}

void ScriptedUsbBackend::Reconnect() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bConnected = true;
}

std::vector<UsbOperation> ScriptedUsbBackend::Operations() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_operations;
}

std::vector<std::string> ScriptedUsbBackend::Trace() const {
    std::vector<std::string> trace;
    // Operations takes the lock and returns a copy. Locking here as well would deadlock, and the
    // copy lets the descriptions be built while other threads go on recording.
    for (const UsbOperation& operation : Operations()) {
        trace.push_back(Describe(operation));
    }
    return trace;
}

std::vector<std::vector<BYTE>> ScriptedUsbBackend::Written() const {
    std::vector<std::vector<BYTE>> written;
    for (const UsbOperation& operation : Operations()) {
        // Submit records a write before it looks at faults, so writes that failed, hung or were
        // cut short are listed too.
        if (operation.kind == UsbOperation::BulkOut) {
            written.push_back(operation.data);
        }
    }
    return written;
}

std::size_t ScriptedUsbBackend::ReadCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reads;
}

std::size_t ScriptedUsbBackend::OpenHandles() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_openHandles;
}

void ScriptedUsbBackend::ClearRecord() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_operations.clear();
    m_reads = 0;
}

DWORD ScriptedUsbBackend::Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Recorded before the checks, so refused opens show in the transcript. A missing device takes
    // precedence over the scripted open error.
    Record(UsbOperation{UsbOperation::Open});
    if (!m_bConnected) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (m_dwOpenError != 0) {
        return m_dwOpenError;
    }
    ++m_openHandles;
    return 0;
}

void ScriptedUsbBackend::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    Record(UsbOperation{UsbOperation::Close});
    // An extra Close is still recorded, but the unsigned count stays at zero instead of wrapping.
    if (m_openHandles > 0) {
        --m_openHandles;
    }
}

void ScriptedUsbBackend::Submit(const std::shared_ptr<UsbRequest>& request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Record(platform::SubmittedOperation(*request));
    if (request->Kind() == UsbRequestKind::BulkIn) {
        ++m_reads;
    }
    // Tested before TakeFault, so a request that ends for want of a device does not use up a
    // scripted fault.
    if (!m_bConnected) {
        request->Finish(ERROR_DEVICE_NOT_CONNECTED);
        return;
    }
    Fault fault{};
    if (!TakeFault(TargetOf(*request), &fault)) {
        Answer(request);
        return;
    }
    switch (fault.kind) {
    case Fault::Pass:
        Answer(request);
        break;
    case Fault::Error:
        request->Finish(fault.value);
        break;
    case Fault::Hang:
        m_held.push_back(request);
        break;
    case Fault::Delay:
        // The due time is absolute platform time: a delay of 250 submitted at tick 10000 is due at
        // 10250.
        m_timed.push_back({request, GetTickCount64() + fault.value});
        if (!m_timer.joinable()) {
            // Started on the first delay only. The new thread blocks on m_mutex until Submit
            // returns, so it finds the entry already in the list.
            m_timer = std::thread([this] { RunTimer(); });
        }
        m_timerWake.notify_all();
        break;
    case Fault::CompleteAfterCancel:
        m_completeOnAbort.push_back(request);
        break;
    case Fault::ShortWrite:
        // A limit of 10 on a 64-byte write reports 10 bytes; a limit of 100 reports 64, never more
        // than was asked for.
        request->Finish(0, std::min(fault.value, request->Length()));
        break;
    }
}

void ScriptedUsbBackend::Abort(const std::shared_ptr<UsbRequest>& request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Record(platform::AbortedOperation(*request));
    // Dropping the request from the lists keeps a later QueueIn from spending a transfer on a
    // cancelled read. A request found in none of them is still recorded as aborted.
    std::erase(m_waitingReads, request);
    std::erase(m_held, request);
    std::erase_if(m_timed, [&](const Timed& timed) { return timed.request == request; });
    if (Contains(m_completeOnAbort, request)) {
        std::erase(m_completeOnAbort, request);
        // Its answer arrives after all; the host has completed the request and must ignore it.
        if (request->Kind() == UsbRequestKind::BulkIn) {
            Deliver(*request);
        } else {
            request->Finish(0, request->Length());
        }
    }
}

ScriptedUsbBackend::Target ScriptedUsbBackend::TargetOf(const UsbRequest& request) {
    switch (request.Kind()) {
    case UsbRequestKind::BulkIn:
        return Target::BulkIn;
    case UsbRequestKind::BulkOut:
        return Target::BulkOut;
    default:
        return Target::Control;
    }
}

void ScriptedUsbBackend::AddFault(Target target, Fault fault) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The enum value is the index: BulkIn 0, BulkOut 1, Control 2. A new target needs a larger
    // m_faults array.
    m_faults[static_cast<int>(target)].push_back(fault);
}

// The caller holds m_mutex. Faults leave in the order they were added: after PassNext and then
// FailNext, the first request is answered normally and the second fails.
bool ScriptedUsbBackend::TakeFault(Target target, Fault* fault) {
    std::deque<Fault>& faults = m_faults[static_cast<int>(target)];
    if (faults.empty()) {
        return false;
    }
    *fault = faults.front();
    faults.pop_front();
    return true;
}

void ScriptedUsbBackend::Record(UsbOperation operation) {
    m_operations.push_back(std::move(operation));
}

void ScriptedUsbBackend::Answer(const std::shared_ptr<UsbRequest>& request) {
    if (!m_bConnected) {
        request->Finish(ERROR_DEVICE_NOT_CONNECTED);
        return;
    }
    switch (request->Kind()) {
    case UsbRequestKind::BulkIn:
        // Joining the back of the queue keeps reads answered in the order they came, behind older
        // ones still waiting.
        m_waitingReads.push_back(request);
        DeliverWaitingReads();
        break;
    case UsbRequestKind::BulkOut:
        request->Finish(0, request->Length());
        break;
    case UsbRequestKind::ResetPipe:
    case UsbRequestKind::CancelPipe:
        request->Finish(0);
        break;
    default:
        request->Finish(ERROR_INVALID_PARAMETER);
        break;
    }
}

void ScriptedUsbBackend::DeliverWaitingReads() {
    // Each pass removes one read, so the loop ends even when a repeating transfer never runs out.
    // A read that is already done is dropped without using a transfer.
    while (!m_waitingReads.empty() && (!m_inQueue.empty() || m_bRepeat)) {
        std::shared_ptr<UsbRequest> request = m_waitingReads.front();
        m_waitingReads.pop_front();
        if (!request->IsDone()) {
            Deliver(*request);
        }
    }
}

void ScriptedUsbBackend::Deliver(UsbRequest& request) {
    if (m_inQueue.empty()) {
        if (m_bRepeat) {
            request.Receive(m_repeatIn.data(), static_cast<DWORD>(m_repeatIn.size()));
        }
        return;
    }
    std::vector<BYTE>& front = m_inQueue.front();
    // With 64-byte reads, a 100-byte transfer gives 64 bytes, then the remaining 36. An exact fit
    // must be popped here, or an empty remainder would reach the next read as a zero-length
    // packet.
    if (front.size() <= request.Length()) {
        request.Receive(front.data(), static_cast<DWORD>(front.size()));
        m_inQueue.pop_front();
        return;
    }
    request.Receive(front.data(), request.Length());
    front.erase(front.begin(), front.begin() + request.Length());
}

void ScriptedUsbBackend::RunTimer() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_bStopping) {
        const ULONGLONG now = GetTickCount64();
        // Finds the first due entry in order of submission, not the earliest due time.
        auto due =
            std::find_if(m_timed.begin(), m_timed.end(), [now](const Timed& t) { return t.due <= now; });
        if (due != m_timed.end()) {
            // Copied before the erase, which destroys the entry.
            std::shared_ptr<UsbRequest> request = due->request;
            m_timed.erase(due);
            // The normal answer starts only now, so a delayed read with nothing queued goes on
            // waiting for data.
            Answer(request);
            continue;
        }
        // The wait releases m_mutex, which lets other calls in between looks at the clock.
        m_timerWake.wait_for(lock, kTimerSlice);
    }
}

} // namespace testing_support
