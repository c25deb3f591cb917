// Opening a named object while the thread impersonates a caller: the server checks the object's
// access list for the caller's account as well as for this process's, so a privileged process
// that serves others opens on a caller's behalf only what the caller could open itself.
#pragma once

#include <memory>

#include "platform/core/server_client/server_holding.h"
#include "platform/core/server_client/server_protocol.h"

namespace platform {

// The holding for an open of a named object, as the impersonated caller when the thread
// impersonates one; null with the last error set.
std::unique_ptr<ServerHolding> HoldOpenedObject(const protocol::OpenObjectRequest& request);

} // namespace platform
