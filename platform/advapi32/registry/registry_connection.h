// The registry database ("registry.db" in the prefix, this process's PrefixDatabase for it) and the
// one transaction that each registry call runs in.
#pragma once

#include <functional>

#include "platform/advapi32/registry/registry_store.h"
#include "platform/core/sqlite_connection.h"
#include "platform/winapi/types.h"

namespace platform {

using RegistryAccess = SqliteAccess;

// Runs body as one transaction: a snapshot for reads, the database's single writer lock for writes
// (waited for at most a bounded time). The body answers a Win32 error number; anything but
// ERROR_SUCCESS rolls the transaction back, so a call that fails half-way changes nothing. A store
// failure gives ERROR_CANTREAD or ERROR_CANTWRITE, a database that does not open ERROR_CANTOPEN.
DWORD RunRegistryTransaction(RegistryAccess access, const std::function<DWORD(RegistryStore&)>& body);

// The tree name of the calling process's HKEY_CURRENT_USER: "USER\<effective uid>".
std::u16string CurrentUserTree();
constexpr std::u16string_view kMachineTree = u"MACHINE";

} // namespace platform
