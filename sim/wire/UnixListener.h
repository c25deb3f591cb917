// A listening Unix socket at a path, as the wire's programs offer their control channel and their
// usbredir connection: any old socket file at the path replaced, the path's length checked first.
#pragma once

#include <string>

#include "platform/core/unique_fd.h"

namespace simwire {

// The listening socket, or an invalid one with the reason in *error ("what" names the socket in it).
platform::UniqueFd ListenOnUnixSocket(const std::string& path, int backlog, const char* what,
                                      std::string* error);

} // namespace simwire
