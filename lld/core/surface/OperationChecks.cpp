// The control-surface operations' shared checks and their error lines.
#include "lld/core/surface/OperationChecks.h"

#include "interfaces/ScanLLDResults.h"
#include "support/log/LogLine.h"

LLDError RequireLocked(CKRNEngineLLD& lld, const WCHAR* pszOperation) {
    // Every state other than Locked is refused, Scanning included. Callers pass the code on
    // unchanged.
    if (lld.GetState() == ScannerState::Locked) {
        return LLD_SUCCESS;
    }
    KRN_LOG_ERROR(lld, u"%s failed because m_ulStatus is %d", pszOperation, static_cast<int>(lld.GetState()));
    return LLD_WRONG_SEQUENCE;
}

// Decides nothing itself: the caller has already found the type unsupported and returns this
// result as its own.
LLDError UnsupportedType(CKRNEngineLLD& lld, const WCHAR* pszOperation, const std::u16string& strType) {
    KRN_LOG_ERROR(lld, u"%s failed because of unsupported Type = %s", pszOperation, strType.c_str());
    return LLD_INVALID_XML_VALUE;
}
