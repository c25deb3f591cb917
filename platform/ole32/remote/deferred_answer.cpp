// DeferredAnswer: completing a call once and sending its answer, a caller gone, and the scope of a call that
// may be deferred.
#include "platform/ole32/remote/deferred_answer.h"

#include <poll.h>

#include <utility>

namespace platform {
namespace {

// Lets a method return before its call is answered, and sends the answer once both the result and
// the stub's writer have arrived. Scopes nest on a thread through t_deferrable; DeferCurrentCall
// creates the answer from the innermost one, and the stub collects it with TakenByCurrentCall.
// Complete and SetWriter meet under m_mutex, and whichever comes second sends.
thread_local DeferrableCallScope* t_deferrable = nullptr;

} // namespace

DeferredAnswer::DeferredAnswer(std::uint64_t call, int connection, Sender sender)
    : m_call(call), m_connection(connection), m_sender(std::move(sender)) {}

void DeferredAnswer::Complete(HRESULT result) {
    std::lock_guard lock(m_mutex);
    if (m_bCompleted || m_bResultPending) {
        return;
    }
    // The first result wins: after Complete(S_OK) here, a Complete(E_FAIL) stops at the check
    // above, and SetWriter later sends S_OK.
    if (!m_writer) {
        m_bResultPending = true;
        m_result = result;
        return;
    }
    SendLocked(result);
}

bool DeferredAnswer::Completed() {
    std::lock_guard lock(m_mutex);
    return m_bCompleted || m_bResultPending;
}

bool DeferredAnswer::CallerGone() const {
    if (m_connection < 0) {
        return false;
    }
    // A zero time-out only samples the state, and no bytes are read. POLLRDHUP must be requested;
    // poll reports the other three unasked.
    pollfd connection{m_connection, POLLRDHUP, 0};
    return ::poll(&connection, 1, 0) > 0 &&
           (connection.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void DeferredAnswer::SetWriter(Writer writer) {
    std::lock_guard lock(m_mutex);
    m_writer = std::move(writer);
    if (m_bResultPending) {
        m_bResultPending = false;
        SendLocked(m_result);
    }
}

void DeferredAnswer::SendLocked(HRESULT result) {
    m_bCompleted = true;
    MarshalWriter out;
    // A writer that fails or overflows still yields a frame, with an RPC failure, so the client's
    // wait ends.
    const bool bWritten = m_writer(result, out) && !out.TooLarge();
    m_writer = nullptr; // the call's parameters go with the answer
    const std::vector<std::uint8_t> frame =
        bWritten ? EncodeAnswer(m_call, S_OK, out.Bytes()) : EncodeAnswer(m_call, RPC_X_BAD_STUB_DATA_HR, {});
    if (m_sender) {
        m_sender(frame);
    }
    m_sender = nullptr;
}

DeferrableCallScope::DeferrableCallScope(std::uint64_t call, int connection, DeferredAnswer::Sender sender)
    : m_call(call), m_connection(connection), m_sender(std::move(sender)), m_outer(t_deferrable) {
    t_deferrable = this;
}

DeferrableCallScope::~DeferrableCallScope() {
    // Scopes must end in reverse order on their own thread, as a request nested in a waiting call
    // hands back to the outer one.
    t_deferrable = m_outer;
}

std::shared_ptr<DeferredAnswer> DeferrableCallScope::TakenByCurrentCall() {
    if (t_deferrable == nullptr) {
        return nullptr;
    }
    return std::exchange(t_deferrable->m_taken, nullptr);
}

bool CurrentCallCanBeDeferred() {
    return t_deferrable != nullptr && static_cast<bool>(t_deferrable->m_sender);
}

std::shared_ptr<DeferredAnswer> DeferCurrentCall() {
    DeferrableCallScope* scope = t_deferrable;
    if (scope == nullptr || !scope->m_sender) {
        return nullptr;
    }
    // Asking twice within one method gives the same answer object, so the call gets one frame.
    if (scope->m_taken == nullptr) {
        scope->m_taken =
            std::make_shared<DeferredAnswer>(scope->m_call, scope->m_connection, scope->m_sender);
    }
    return scope->m_taken;
}

} // namespace platform
