// The process-wide COM security settings. Nothing here checks callers: local calls come from the
// prefix's own processes. CoInitializeSecurity keeps what it was given, so that tests can see
// which settings a program chose.
#pragma once

#include <optional>

#include "platform/advapi32/security.h"
#include "platform/ole32/com_errors.h"
#include "platform/ole32/com_types.h"

constexpr DWORD RPC_C_AUTHN_LEVEL_DEFAULT = 0;
constexpr DWORD RPC_C_AUTHN_LEVEL_NONE = 1;
constexpr DWORD RPC_C_AUTHN_LEVEL_CONNECT = 2;
constexpr DWORD RPC_C_AUTHN_LEVEL_CALL = 3;
constexpr DWORD RPC_C_AUTHN_LEVEL_PKT = 4;
constexpr DWORD RPC_C_AUTHN_LEVEL_PKT_INTEGRITY = 5;
constexpr DWORD RPC_C_AUTHN_LEVEL_PKT_PRIVACY = 6;

constexpr DWORD RPC_C_IMP_LEVEL_DEFAULT = 0;
constexpr DWORD RPC_C_IMP_LEVEL_ANONYMOUS = 1;
constexpr DWORD RPC_C_IMP_LEVEL_IDENTIFY = 2;
constexpr DWORD RPC_C_IMP_LEVEL_IMPERSONATE = 3;
constexpr DWORD RPC_C_IMP_LEVEL_DELEGATE = 4;

constexpr DWORD EOAC_NONE = 0;

// Access rights of a COM permission descriptor (launch and access permissions).
constexpr DWORD COM_RIGHTS_EXECUTE = 1;
constexpr DWORD COM_RIGHTS_EXECUTE_LOCAL = 2;
constexpr DWORD COM_RIGHTS_EXECUTE_REMOTE = 4;
constexpr DWORD COM_RIGHTS_ACTIVATE_LOCAL = 8;
constexpr DWORD COM_RIGHTS_ACTIVATE_REMOTE = 16;

// Only a count of -1 (any authentication service) is ever passed; the list stays unread.
struct SOLE_AUTHENTICATION_SERVICE;

// Once per process: a second call gives RPC_E_TOO_LATE and changes nothing. CO_E_NOTINITIALIZED on
// a thread that cannot use COM; E_INVALIDARG for a descriptor that is not a valid one
// (security_descriptor.h, either form).
HRESULT CoInitializeSecurity(PSECURITY_DESCRIPTOR pSecDesc, LONG cAuthSvc,
                             SOLE_AUTHENTICATION_SERVICE* asAuthSvc, void* pReserved1, DWORD dwAuthnLevel,
                             DWORD dwImpLevel, void* pAuthList, DWORD dwCapabilities, void* pReserved3);

namespace platform {

struct ComSecuritySettings {
    bool hadDescriptor = false;
    LONG authenticationServices = 0;
    DWORD authenticationLevel = 0;
    DWORD impersonationLevel = 0;
    DWORD capabilities = 0;
};

// What the process's successful CoInitializeSecurity was given; nothing before it.
std::optional<ComSecuritySettings> RecordedComSecurity();

} // namespace platform
