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

LLDError CKRNEngineLLD::WriteFirmware(void*, SIZE_T, BSTR) { return LLD_NOT_IMPLEMENTED; }
LLDError CKRNEngineLLD::WriteDefaultFirmware() { return LLD_NOT_IMPLEMENTED; }
LLDError CKRNEngineLLD::CheckFirmwareImage() { return LLD_NOT_IMPLEMENTED; }
bool CKRNEngineLLD::ValidateFirmwareImage(const BYTE*, SIZE_T) { return true; }

void CKRNEngineLLD::SelectSupportedSettingsResource() {}
bool CKRNEngineLLD::CanUpdateFirmware() { return false; }
std::u16string CKRNEngineLLD::GetDefaultFirmwareVersion() { return {}; }
UINT CKRNEngineLLD::GetFirmwareResourceID() { return module_resources::GetFirmwareId(); }
