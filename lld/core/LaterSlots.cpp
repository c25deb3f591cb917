// The operations of the scan engine, the control surface and the firmware update that this
// module does not serve yet: each answers "not implemented", and Read first checks the lock.
#include "lld/core/ControlCodes.h"
#include "lld/core/EngineLLD.h"
#include "lld/core/ModuleResources.h"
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

LLDError CKRNEngineLLD::PollSensor(void*, BSTR) { return LLD_NOT_IMPLEMENTED; }
LLDError CKRNEngineLLD::PollButton(void*, BSTR) { return LLD_NOT_IMPLEMENTED; }
LLDError CKRNEngineLLD::GetIndicator(void*, SIZE_T*, BSTR) { return LLD_NOT_IMPLEMENTED; }
LLDError CKRNEngineLLD::SetIndicator(void*, SIZE_T, BSTR) { return LLD_NOT_IMPLEMENTED; }
LLDError CKRNEngineLLD::ResetScannerCounter(void*, SIZE_T, BSTR) { return LLD_NOT_IMPLEMENTED; }
LLDError CKRNEngineLLD::ExecControl(void*, SIZE_T, BSTR) { return LLD_NOT_IMPLEMENTED; }
LLDError CKRNEngineLLD::SessionStateChanged(void*, SIZE_T) { return LLD_NOT_IMPLEMENTED; }
LLDError CKRNEngineLLD::WriteToLCDSplash() { return LLD_NOT_IMPLEMENTED; }
LLDError CKRNEngineLLD::WriteToLCDColors(void*, SIZE_T) { return LLD_NOT_IMPLEMENTED; }
LLDError CKRNEngineLLD::WriteToLCDImage(void*, SIZE_T) { return LLD_NOT_IMPLEMENTED; }
LLDError CKRNEngineLLD::PollButtons(BSTR*) { return LLD_NOT_IMPLEMENTED; }

void CKRNEngineLLD::SelectSupportedSettingsResource() {}
