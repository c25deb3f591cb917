// The checks the control-surface operations share, each logging its failure under the
// operation's name as the scanner object's error line.
#pragma once

#include <string>

#include "lld/core/scanner/EngineLLD.h"

// 0 while the object holds the scanner (state 2); else "<name> failed because m_ulStatus is %d"
// and 0x8007.
LLDError RequireLocked(CKRNEngineLLD& lld, const WCHAR* pszOperation);

// "<name> failed because of unsupported Type = <type>", and 0x8006.
LLDError UnsupportedType(CKRNEngineLLD& lld, const WCHAR* pszOperation, const std::u16string& strType);
