// Security descriptors written as SDDL text, for the named objects that several accounts share:
//     "D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100000;;;AU)"
// grants LocalSystem and the Administrators full access and authenticated users SYNCHRONIZE.
// The descriptor is a self-relative one (security_descriptor.h), the same form the descriptor calls
// build: it is meant for the SECURITY_ATTRIBUTES of CreateEventW, CreateSemaphoreW and
// CreateFileMappingW.
//
// Understood: the owner ("O:") and group ("G:") parts, which are checked and not kept; the DACL
// ("D:", flags P, AI and AR) with allow ("A") and deny ("D") entries whose rights are a number
// (0x1F0003, 1048576) or the letters GA, GR, GW, GX, RC, SD, WD, WO, whose entry flags are
// ignored, and whose account is SY, BA, AU, WD or BU or the SID of one of those; a SACL ("S:"),
// which is ignored. Object entries and other accounts are refused.
#pragma once

#include "platform/advapi32/security.h"
#include "platform/winapi/types.h"

constexpr DWORD SDDL_REVISION_1 = 1;

// The descriptor (released with LocalFree) that the text describes; SecurityDescriptorSize may be
// null. ERROR_INVALID_PARAMETER for text it cannot read, ERROR_UNKNOWN_REVISION (1305) for another
// revision, ERROR_NONE_MAPPED (1332) for an account that has no host counterpart.
BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR StringSecurityDescriptor,
                                                          DWORD StringSDRevision,
                                                          PSECURITY_DESCRIPTOR* SecurityDescriptor,
                                                          ULONG* SecurityDescriptorSize);
