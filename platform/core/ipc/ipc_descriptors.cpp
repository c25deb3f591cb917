// Taking the descriptors that arrived beside a message.
#include "platform/core/ipc/ipc_descriptors.h"

#include <cstring>

namespace platform::ipc {

// Walks the control messages of a received msghdr and appends each SCM_RIGHTS integer to the
// caller's list as a UniqueFd, leaving the entries already there.
void TakePassedDescriptors(msghdr& message, std::vector<UniqueFd>* arrived) {
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) {
            continue;
        }
        // cmsg_len counts the header as well: two descriptors give CMSG_LEN(0) + 8, hence 2.
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
            arrived->emplace_back(fd);
        }
    }
}

} // namespace platform::ipc
