// ListenOnUnixSocket: the address checked and filled, the old socket file removed, bind and listen.
#include "sim/wire/UnixListener.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace simwire {

// Makes a listening stream socket at a path in a fixed order: check the length, copy the path,
// remove the old name, then bind and listen. Both failure returns write *error first, so error
// must not be null.
platform::UniqueFd ListenOnUnixSocket(const std::string& path, int backlog, const char* what,
                                      std::string* error) {
    sockaddr_un address{};
    // On Linux sun_path has 108 bytes, so 107 characters still pass and the zero-filled last byte
    // ends the name.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        *error = std::string("the ") + what + " socket's path is empty or too long: " + path;
        return platform::UniqueFd();
    }
    platform::UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    ::unlink(path.c_str());
    if (listener.Get() < 0 ||
        ::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.Get(), backlog) != 0) {
        *error = "cannot listen on " + path + ": " + std::strerror(errno);
        return platform::UniqueFd();
    }
    return listener;
}

} // namespace simwire
