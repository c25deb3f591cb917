// The security descriptors the service builds from a token: owner and group the token's user, and
// a DACL that grants one mask to LocalSystem, the Administrators group and authenticated users.
#pragma once

#include <vector>

#include "platform/win32.h"

// The self-relative descriptor in *pDescriptor. bThreadFirst: the thread's token when it has one,
// else the process token. An HRESULT made from the platform error of the step that failed.
HRESULT BuildTokenDescriptor(DWORD dwMask, bool bThreadFirst, std::vector<BYTE>* pDescriptor);
