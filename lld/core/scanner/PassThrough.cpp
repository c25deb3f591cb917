// CKRNEngineLLD::PassThrough: a raw command of the caller's, carried by the command transport with
// the caller's data phase.
#include "interfaces/ScanLLDResults.h"
#include "lld/core/scanner/EngineLLD.h"
#include "lld/core/scanner/PassThroughCommand.h"
#include "lld/device/records/CommandRecords.h"
#include "platform/text/format.h"
#include "support/log/LogLine.h"

namespace {

constexpr DWORD kLow32Bits = 0xFFFFFFFF;

DWORD Low32(SIZE_T stValue) {
    return static_cast<DWORD>(stValue & kLow32Bits);
}

} // namespace

LLDError CKRNEngineLLD::PassThrough(BSTR strIn, BSTR* pstrOut, void* pIn, SIZE_T stSizeIn, void* pOut,
                                    SIZE_T* pstSizeOut) {
    if (m_ulStatus != ScannerState::Locked) {
        KRN_LOG_ERROR(*this, u"PassThrough failed because m_ulStatus is %d", static_cast<int>(m_ulStatus));
        return LLD_WRONG_SEQUENCE;
    }
    *pstrOut = nullptr;
    std::optional<PassThroughCommand> command =
        ParsePassThroughCommand(std::u16string_view(strIn, SysStringLen(strIn)));
    if (!command) {
        return LLD_INVALID_PARAMETER;
    }
    BYTE* pBuffer = nullptr;
    DWORD dwDataLength = command->dwDataLength;
    DWORD dwDirection = command->dwDirection;
    if (dwDirection == SCSI_DIRECTION_READ) {
        if (pstSizeOut == nullptr) {
            return LLD_INVALID_PARAMETER;
        }
        pBuffer = static_cast<BYTE*>(pOut);
        dwDataLength = Low32(*pstSizeOut);
    } else if (dwDirection == SCSI_DIRECTION_WRITE) {
        pBuffer = static_cast<BYTE*>(pIn);
        dwDataLength = Low32(stSizeIn);
    } else {
        // No data phase: nothing is read or written, whatever length the head names.
        dwDirection = SCSI_DIRECTION_NONE;
        dwDataLength = 0;
    }
    // The code does not make the dispatch check the buffers: a data phase needs its buffer.
    if (dwDataLength != 0 && pBuffer == nullptr) {
        return LLD_INVALID_PARAMETER;
    }
    const bool bDone =
        m_EngineScanner.DoSCSICommand(command->cdb.data(), static_cast<DWORD>(command->cdb.size()), pBuffer,
                                      dwDataLength, dwDirection, false);
    const LLDError lResult =
        bDone ? LLD_SUCCESS : m_EngineScanner.InterpretSenseData(m_EngineScanner.GetLastSense());
    const std::u16string strAnswer = platform::FormatWide(u"0x%08X", bDone ? 0u : kLow32Bits);
    *pstrOut = SysAllocString(strAnswer.c_str());
    return lResult;
}
