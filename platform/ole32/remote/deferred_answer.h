// The answer of a call given after the call has returned. A server method that cannot answer yet
// (it would wait for something another client holds) takes its call's answer and returns: the
// main thread goes on serving other requests, the client goes on waiting, and whoever completes
// the answer later sends it with the method's result and its out parameters as they are then.
// A waiting call of this kind is parked, not nested on the main thread's stack, so it never has
// to wait for a call that came after it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ole32/remote/channel_frame.h"
#include "platform/ole32/remote/marshal_buffer.h"
#include "platform/winapi/types.h"

namespace platform {

class DeferredAnswer {
public:
    // Sends one answer frame on the call's connection; false when the connection is gone.
    using Sender = std::function<bool(const std::vector<std::uint8_t>& frame)>;
    // Writes the result and the out parameters of the call into an answer's body.
    using Writer = std::function<bool(HRESULT result, MarshalWriter& out)>;

    DeferredAnswer(std::uint64_t call, int connection, Sender sender);
    DeferredAnswer(const DeferredAnswer&) = delete;
    DeferredAnswer& operator=(const DeferredAnswer&) = delete;

    // Sends the answer with result, once; later calls do nothing. Any thread. A completion that
    // comes before the call's stub has handed over its out parameters is sent when it does.
    void Complete(HRESULT result);
    bool Completed();
    // Whether the client's connection has closed (it ended or was killed): nobody waits any more.
    bool CallerGone() const;

    // The stub's part: the writer of the call's out parameters, which it keeps alive.
    void SetWriter(Writer writer);

private:
    void SendLocked(HRESULT result);

    const std::uint64_t m_call;
    const int m_connection;
    Sender m_sender;
    std::mutex m_mutex;
    Writer m_writer;
    bool m_bCompleted = false;
    bool m_bResultPending = false;
    HRESULT m_result = S_OK;
};

// The answer of the request that runs on this thread, taken from it: when the method returns,
// nothing is sent, and the answer waits for Complete. Null outside a request from another
// process. A method that takes it must complete it (on any path), or its client waits until its
// connection ends.
std::shared_ptr<DeferredAnswer> DeferCurrentCall();

// Whether the request that runs on this thread could defer its answer (it came from another
// process), without taking the answer.
bool CurrentCallCanBeDeferred();

// The request plumbing's side: what a request offers for deferral while it runs on this thread,
// and whether its method took it.
class DeferrableCallScope {
public:
    DeferrableCallScope(std::uint64_t call, int connection, DeferredAnswer::Sender sender);
    ~DeferrableCallScope();
    DeferrableCallScope(const DeferrableCallScope&) = delete;
    DeferrableCallScope& operator=(const DeferrableCallScope&) = delete;

    // The answer the innermost request's method took; null when it took none. Asked by the stub
    // once the method has returned.
    static std::shared_ptr<DeferredAnswer> TakenByCurrentCall();

    friend std::shared_ptr<DeferredAnswer> DeferCurrentCall();
    friend bool CurrentCallCanBeDeferred();

private:
    std::uint64_t m_call;
    int m_connection;
    DeferredAnswer::Sender m_sender;
    std::shared_ptr<DeferredAnswer> m_taken;
    DeferrableCallScope* m_outer;
};

// The status a stub returns for a call whose answer was deferred: the request sends nothing.
constexpr HRESULT kCallAnswerDeferred = static_cast<HRESULT>(0x0004C5D1);

} // namespace platform
