// The proxy and stub that carry IKRNHAL between processes, on the COM runtime's marshalling
// toolkit. The service and each of its clients register them once per process before the first
// cross-process call. They live in the static library krn_interfaces, so the module that
// registers them must stay loaded while proxies of it are in use: an executable, or a library
// that is never unloaded before the process's COM ends.
#pragma once

namespace krn_interfaces {

// Registers the proxy and stub of IKRNHAL for this process; later calls do nothing. True once
// they are registered.
bool RegisterKRNHALRemoting();

} // namespace krn_interfaces
