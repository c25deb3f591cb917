// Writing a parsed registration script into the registry, and taking it out again.
//
// Registration creates every key (a ForceRemove key is deleted whole first), sets the default and
// named values, and stops at the first failure. Unregistration walks the same tree: named values
// are deleted, a ForceRemove key goes whole, a NoRemove key stays while its children are
// unregistered, and any other key goes when, after its children, it has no subkeys left. Keys
// and values that are missing are skipped; every item is tried and the first failure returned.
#pragma once

#include <vector>

#include "platform/atl/rgs_script.h"

namespace platform {

// Per user, the script's HKCR stands for HKCU\Software\Classes; machine-wide it is
// HKEY_CLASSES_ROOT, whose new keys go to the machine's classes.
HRESULT RegisterRgsScript(const std::vector<RgsRootBlock>& blocks, bool perUser);
HRESULT UnregisterRgsScript(const std::vector<RgsRootBlock>& blocks, bool perUser);

} // namespace platform
