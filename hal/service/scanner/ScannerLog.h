// The pointer and text forms of the scanner object's trace lines.
#pragma once

#include "platform/win32.h"

// The low 32 bits of a pointer, for the "0x%08X" of the trace lines.
inline unsigned TracePointer(const void* pValue) {
    return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(pValue));
}

// A text for "%s", or "NULL" when there is none.
inline const WCHAR* TextOrNull(BSTR strText) {
    return strText != nullptr ? static_cast<const WCHAR*>(strText) : u"NULL";
}
