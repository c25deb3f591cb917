// libxml2's one-time set-up. Every entry point that makes a libxml2 object calls this first.
#pragma once

namespace platform::xml::detail {

// Runs xmlInitParser once per process. The library is never cleaned up: other users in the
// process may still need it.
void EnsureLibxml2Initialised();

} // namespace platform::xml::detail
