// Who may serve a local COM class: the account that registered it, or root. The registration is
// the class's key HKCR\CLSID\{...} (its LocalServer32 subkey when there is one); a registration in
// the machine's tree decides over one in the registering user's own, so nobody can pose as a
// machine-wide server (the HAL service) while it is stopped. A key names the account that made it
// (platform/advapi32/registry/registry_store.h). A class registered nowhere has nobody to pose as.
#pragma once

#include <string>

#include "platform/server/accounts.h"
#include "platform/winapi/types.h"

namespace platform::server {

// ERROR_SUCCESS when the account may serve the class, ERROR_ACCESS_DENIED when another account
// registered it or the registry cannot tell.
DWORD MayServeClass(const Account& account, const std::u16string& clsid);

} // namespace platform::server
