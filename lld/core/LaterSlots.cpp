// The operations of the scan engine that this module does not serve yet: Read checks the lock,
// then answers "not implemented".
#include "lld/core/ControlCodes.h"
#include "lld/core/EngineLLD.h"
#include "lld/device/LogLevelChecks.h"

LLDError CKRNEngineLLD::Read(BYTE*, SIZE_T*, BSTR* pstrMetaOut, DWORD*) {
    *pstrMetaOut = nullptr;
    if (m_ulStatus < 2) {
        if (FeatureLogs(*this, LogEntryError)) {
            _LogFmtError(u"Read failed because m_ulStatus is %d", static_cast<int>(m_ulStatus));
        }
        return LLD_WRONG_SEQUENCE;
    }
    return LLD_NOT_IMPLEMENTED;
}

void CKRNEngineLLD::SelectSupportedSettingsResource() {}
