// What both value flavours do alike to turn a text argument into the BSTR holder the DOM reads.
#pragma once

#include "platform/comsupp/bstr_t.h"
#include "platform/winapi/types.h"

// The holder takes a copy of the text, unless it holds that very text already; a null text gives a
// holder without string. Out of memory throws _com_error(E_OUTOFMEMORY).
_bstr_t& CopyTextToHolder(_bstr_t& out, const WCHAR* pszText);
