// The descriptors passed beside a received message (SCM_RIGHTS), taken into ownership.
#pragma once

#include <sys/socket.h>

#include <vector>

#include "platform/core/unique_fd.h"

namespace platform::ipc {

// Appends every descriptor that arrived with the message: they are owned from here on, whatever
// becomes of the message.
void TakePassedDescriptors(msghdr& message, std::vector<UniqueFd>* arrived);

} // namespace platform::ipc
