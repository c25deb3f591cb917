// The pointer and text forms of the trace lines.
#pragma once

#include "platform/winapi/types.h"

// The low 32 bits of a pointer, for the "0x%08X" of the trace lines.
inline unsigned TracePointer(const void* pValue) {
    return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(pValue));
}

// A text for "%s", or "NULL" when there is none.
inline const WCHAR* TextOrNull(const WCHAR* pszText) {
    return pszText != nullptr ? pszText : u"NULL";
}
