// Who called: inside a request that runs in a local server, the process and the user at the
// other end of the client's connection, as the kernel told when it connected (SO_PEERCRED).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/advapi32/tokens.h"
#include "platform/ole32/com_errors.h"
#include "platform/winapi/types.h"

constexpr HRESULT RPC_E_CALL_COMPLETE = static_cast<HRESULT>(0x80010117);
constexpr HRESULT RPC_E_CALL_CANCELED = static_cast<HRESULT>(0x8001011F);

// The calling thread takes on the identity of the caller of the request it runs: its thread token
// is the caller's (OpenThreadToken, CheckTokenMembership) and the named objects it opens are
// opened as the caller too, so a privileged server reaches on a caller's behalf only what the
// caller could reach itself. The identity ends with CoRevertToSelf or with the request.
// RPC_E_CALL_COMPLETE outside a request from another process.
HRESULT CoImpersonateClient();
HRESULT CoRevertToSelf();
// Whether the client of the request that runs on this thread still waits for its answer: S_OK
// while its connection is open, RPC_E_CALL_CANCELED once the client's end has closed (the client
// ended or was killed) or the server shut the connection down (it is stopping), and
// RPC_E_CALL_COMPLETE outside a request from another process. A long request asks between its
// steps, so that it does not work on for a client that is gone.
HRESULT CoTestCancel();

namespace platform {

struct ComCaller {
    DWORD processId = 0;
    std::uint32_t userId = 0;
    // The server's descriptor of the client's connection, -1 when there is none to ask; it stays
    // open while the request runs.
    int connection = -1;
};

// False outside a request from another process (on any thread but the server's main thread
// while it runs one).
bool GetComCaller(ComCaller* caller);

// Marks the calling thread as running a request of the caller for its lifetime.
class ComCallScope {
public:
    ComCallScope(const ComCaller& caller, std::uint64_t channel);
    ~ComCallScope();
    ComCallScope(const ComCallScope&) = delete;
    ComCallScope& operator=(const ComCallScope&) = delete;

    // The connection of the request that runs on this thread, 0 outside one.
    static std::uint64_t CurrentChannel();

    friend bool GetComCaller(ComCaller* caller);

private:
    ComCaller m_caller;
    std::uint64_t m_channel;
    ComCallScope* m_outer;
    // What the thread impersonated when the request began; it does again when the request ends.
    std::optional<TokenIdentity> m_outerIdentity;
};

} // namespace platform
