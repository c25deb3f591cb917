// ComCallScope: the caller of the request that runs on this thread, impersonated while it runs, and the
// innermost channel.
#include "platform/ole32/remote/call_context.h"

#include <poll.h>

namespace platform {
namespace {

// The innermost request that runs on this thread: a request that waits dispatching messages
// lets others run inside it.
thread_local ComCallScope* t_current = nullptr;

} // namespace

ComCallScope::ComCallScope(const ComCaller& caller, std::uint64_t channel)
    : m_caller(caller), m_channel(channel), m_outer(t_current) {
    TokenIdentity identity;
    if (ImpersonatedIdentity(&identity)) {
        m_outerIdentity = std::move(identity);
    }
    t_current = this;
}

ComCallScope::~ComCallScope() {
    t_current = m_outer;
    if (m_outerIdentity) {
        ImpersonateIdentity(*m_outerIdentity);
    } else {
        RevertToSelf();
    }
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

HRESULT CoImpersonateClient() {
    platform::ComCaller caller;
    if (!platform::GetComCaller(&caller)) {
        return RPC_E_CALL_COMPLETE;
    }
    platform::ImpersonateIdentity(
        platform::AccountIdentity(static_cast<uid_t>(caller.userId), static_cast<pid_t>(caller.processId)));
    return S_OK;
}

HRESULT CoRevertToSelf() {
    platform::ComCaller caller;
    if (!platform::GetComCaller(&caller)) {
        return RPC_E_CALL_COMPLETE;
    }
    RevertToSelf();
    return S_OK;
}

HRESULT CoTestCancel() {
    platform::ComCaller caller;
    if (!platform::GetComCaller(&caller)) {
        return RPC_E_CALL_COMPLETE;
    }
    if (caller.connection < 0) {
        return S_OK;
    }
    pollfd connection{caller.connection, POLLRDHUP, 0};
    if (::poll(&connection, 1, 0) > 0 &&
        (connection.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0) {
        return RPC_E_CALL_CANCELED;
    }
    return S_OK;
}
