// Who a request comes from, as the connection reports it, never as the client claims.
#pragma once

#include "platform/win32.h"

// The process at the other end of the current call's connection; dwClaimed when the call comes
// from this process (no connection to ask).
DWORD CallerProcessId(DWORD dwClaimed);

// Opens a named file mapping for reading and writing as the caller of the current request could
// (as this process outside a request from another process). The open's error stays the thread's
// last error.
HANDLE OpenFileMappingAsCaller(const WCHAR* pszName);

struct IVBuffer;

// Attaches a shared buffer by name as the caller of the current request could (as this process
// outside a request from another process): the buffer's answer.
HRESULT AttachBufferAsCaller(IVBuffer* pBuffer, BSTR bstrName);
