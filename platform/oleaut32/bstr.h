// BSTR: length-prefixed UTF-16 text from one allocator for every module of the process. A null
// BSTR and an empty one are different values; SysStringLen of null is 0.
#pragma once

#include "platform/ole32/com_types.h"

using BSTR = OLECHAR*;

BSTR SysAllocString(const OLECHAR* psz);
// Copies cch characters from pch, or leaves them zeroed when pch is null.
BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch);
// A BSTR of len bytes (an odd count is allowed), copied from psz or zeroed when it is null.
BSTR SysAllocStringByteLen(LPCSTR psz, UINT len);
UINT SysStringLen(BSTR bstr);
UINT SysStringByteLen(BSTR bstr);
void SysFreeString(BSTR bstr);
