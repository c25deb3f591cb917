// CreateProcessAsUserW, which starts the process as the token's account when root asks for another.
#include "platform/advapi32/process_as_user.h"

#include <unistd.h>

#include "platform/advapi32/tokens.h"
#include "platform/core/entry_guard.h"
#include "platform/kernel32/process/process_spawn.h"
#include "platform/winapi/errors.h"

// Starts a process under the account that a token names. The token is resolved to an identity and
// its access checked first; then the effective uid decides between a plain start and one with the
// token's credentials. The checks run in that order, so a token without TOKEN_ASSIGN_PRIMARY is
// refused even for the caller's own account.
BOOL CreateProcessAsUserW(HANDLE hToken, LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                          LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD dwCreationFlags,
                          LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW,
                          LPPROCESS_INFORMATION lpProcessInformation) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        platform::TokenIdentity identity;
        ACCESS_MASK access = 0;
        if (!platform::TokenIdentityOf(hToken, &identity, &access)) {
            return FALSE;
        }
        if ((access & TOKEN_ASSIGN_PRIMARY) == 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // With null credentials no switch of account is asked for, so this path needs no root.
        if (identity.uid == ::geteuid()) {
            return platform::CreateProcessAs(nullptr, lpApplicationName, lpCommandLine, dwCreationFlags,
                                             lpEnvironment, lpCurrentDirectory, lpProcessInformation);
        }
        if (::geteuid() != 0) {
            SetLastError(ERROR_PRIVILEGE_NOT_HELD);
            return FALSE;
        }
        // Uid, primary group and supplementary groups go together, so that the child does not run
        // with the token's uid and root's groups.
        const platform::SpawnCredentials credentials{identity.uid, identity.gid, identity.groups};
        return platform::CreateProcessAs(&credentials, lpApplicationName, lpCommandLine, dwCreationFlags,
                                         lpEnvironment, lpCurrentDirectory, lpProcessInformation);
    });
}
