// The Result answer of every Control call and of a failed Read:
// "<Result><ErrorCode>32773</ErrorCode><Description>...</Description></Result>".
#pragma once

#include <string>

#include "lld/device/sense/LLDError.h"
#include "platform/winapi/types.h"

class CKRNEngineLLD;

// The module's own message of a code (2, 75, 0x8000 to 0x800C), or null.
const WCHAR* FindDriverMessage(LLDError lCode);

// The description of a code: the module's own message, else the scanner object's (the command
// layer's) when one is involved, else "Unknown Error Code".
std::u16string DescribeError(CKRNEngineLLD* pLLD, LLDError lCode);
// The description when a scanner object is involved that another thread works on (a cancel
// handed to the object's running Read): the text the object would give, without touching it, as
// the Read may end and the object be closed meanwhile.
std::u16string DescribeErrorOfBusyObject(LLDError lCode);

// The Result text, the description inserted as it stands.
std::u16string ComposeResult(LLDError lCode, const std::u16string& strDescription);
