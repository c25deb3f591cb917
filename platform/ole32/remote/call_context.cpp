#include "platform/ole32/remote/call_context.h"

namespace platform {
namespace {

// The innermost request that runs on this thread: a request that waits dispatching messages
// lets others run inside it.
thread_local ComCallScope* t_current = nullptr;

} // namespace

ComCallScope::ComCallScope(const ComCaller& caller, std::uint64_t channel)
    : m_caller(caller), m_channel(channel), m_outer(t_current) {
    t_current = this;
}

ComCallScope::~ComCallScope() {
    t_current = m_outer;
}

std::uint64_t ComCallScope::CurrentChannel() {
    return t_current != nullptr ? t_current->m_channel : 0;
}

bool GetComCaller(ComCaller* caller) {
    if (t_current == nullptr || caller == nullptr) {
        return false;
    }
    *caller = t_current->m_caller;
    return true;
}

} // namespace platform
