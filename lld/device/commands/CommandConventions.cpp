// What every command method of the engine's command set shares: the model group of the bound
// device, the entry and exit trace, and the 10-byte command layout.
#include "lld/device/access/ProductTable.h"
#include "lld/device/access/USBDevice.h"
#include "lld/device/commands/EngineInterface.h"
#include "lld/device/commands/EngineProcessState.h"
#include "support/log/LogLine.h"

using namespace engine_commands;

// With no device bound the id is 0, so IsGroupA and IsGroupB look that value up like any other id
// instead of following a null pointer.
DWORD CEngineInterface::GetProductId() const {
    return m_pUSBDevice != nullptr ? m_pUSBDevice->GetProductId() : 0;
}

bool CEngineInterface::IsGroupA() const {
    return TraitsOf(GetProductId()).group == ModelGroup::A;
}

bool CEngineInterface::IsGroupB() const {
    return TraitsOf(GetProductId()).group == ModelGroup::B;
}

void CEngineInterface::TraceEntered(const WCHAR* pszCommand) {
    KRN_LOG_INFO(*this, u"%s Entered", pszCommand);
}

// Hands bResult back unchanged, so a command can end with one return statement that logs success
// and failure alike.
bool CEngineInterface::TraceExit(const WCHAR* pszCommand, bool bResult) {
    KRN_LOG_INFO(*this, u"%s Exit. [%s]", pszCommand, bResult ? u"TRUE" : u"FALSE");
    return bResult;
}

// The allocation length fills bytes 6 to 8, high byte first: 0x012C00 goes out as 01 2C 00. Bits
// above the 24th are dropped, so it must stay below 0x1000000. dwDataLength is the size of the
// data phase itself and is passed on separately.
bool CEngineInterface::SendCommand10(BYTE byOpcode, BYTE byCode, BYTE byByte4, BYTE byByte5,
                                     DWORD dwAllocation, BYTE* pBuffer, DWORD dwDataLength, DWORD dwDirection,
                                     bool bShortTransferAccepted) {
    const BYTE cdb[10] = {byOpcode,
                          0x00,
                          byCode,
                          0x00,
                          byByte4,
                          byByte5,
                          static_cast<BYTE>(dwAllocation >> 16),
                          static_cast<BYTE>(dwAllocation >> 8),
                          static_cast<BYTE>(dwAllocation),
                          0x00};
    // Automatic sense is always on here, so a failed command leaves its reason in the last sense.
    return CarryCommand(cdb, sizeof(cdb), pBuffer, dwDataLength, dwDirection, true, bShortTransferAccepted);
}

SupportInfo CEngineInterface::GetProcessSupportInfo() {
    return engine_process_state::GetSupportInfo();
}

void CEngineInterface::ResetProcessState() {
    engine_process_state::Reset();
}
