// The proxy of IKRNHAL through which the in-process HAL reaches the service.
#pragma once

namespace inproc {

// Registers IKRNHAL's proxy and stub for this process. Their code lives in the module that
// registers them and the process keeps using it after the module's last object has gone, so the
// module that registered them stays loaded for the rest of the process. True once registered.
bool PrepareServiceRemoting();

} // namespace inproc
