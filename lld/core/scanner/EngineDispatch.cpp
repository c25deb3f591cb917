// CKRNEngineLLD::DoControlCode: every device control code to the operation that serves it, after
// the size checks the dispatch makes itself.
#include <cstring>

#include "interfaces/ScanLLDControlCodes.h"
#include "interfaces/ScanLLDResults.h"
#include "lld/core/scanner/EngineLLD.h"
#include "support/log/FuncTrace.h"

namespace {

constexpr SIZE_T kDwordSize = sizeof(DWORD);

} // namespace

LLDError CKRNEngineLLD::DoControlCode(DWORD dwControlCode, BSTR strIn, BSTR* pstrOut, void* pIn,
                                      SIZE_T stSizeIn, void* pOut, SIZE_T* pstSizeOut) {
    LLDError lResult = LLD_SUCCESS;
    CFuncTraceHolder trace(BeginFuncTrace(*this, u"DoControlCode"));
    if (trace && IsTracingData(*this)) {
        trace->SetReturnInt(reinterpret_cast<const int*>(&lResult), u"dwControlCode = %d",
                            static_cast<int>(dwControlCode));
    }
    const SIZE_T stCapacity = pstSizeOut != nullptr ? *pstSizeOut : 0;
    // PollSensor and PollButton report 4 bytes on success and none on failure.
    auto pollInto = [&](LLDError lPoll) {
        *pstSizeOut = lPoll == LLD_SUCCESS ? kDwordSize : 0;
        return lPoll;
    };
    switch (dwControlCode) {
    case LLD_CC_LOCK_SCANNER:
        lResult = LockScanner(pIn, stSizeIn);
        break;
    case LLD_CC_UNLOCK_SCANNER:
        lResult = UnlockScanner();
        break;
    case LLD_CC_GET_STATUS: {
        if (stCapacity < kDwordSize) {
            lResult = LLD_INVALID_PARAMETER;
            break;
        }
        const DWORD dwStatus = GetStatus();
        std::memcpy(pOut, &dwStatus, sizeof(dwStatus));
        *pstSizeOut = kDwordSize;
        break;
    }
    case LLD_CC_GET_SCANNER_INFO_STRING:
        lResult = GetScannerInfoString(pstrOut);
        break;
    case LLD_CC_POLL_SENSOR:
        lResult = stCapacity < kDwordSize ? LLD_INVALID_PARAMETER : pollInto(PollSensor(pOut, strIn));
        break;
    case LLD_CC_GET_SCANNER_SUPPORTED_STRING:
        lResult = GetScannerSupportedString(pstrOut);
        break;
    case LLD_CC_GET_SCANNER_CURRENT_STRING:
        lResult = GetScannerCurrentString(pstrOut);
        break;
    case LLD_CC_SET_SCANNER_CURRENT_STRING:
        lResult = SetScannerCurrentString(strIn);
        break;
    case LLD_CC_RESET_CURRENT_SETTINGS:
        lResult = ResetCurrentSettings(pstrOut);
        break;
    case LLD_CC_CANCEL_OPERATION:
        lResult = CancelOperation();
        break;
    case LLD_CC_WRITE_FIRMWARE:
        lResult = WriteFirmware(pIn, stSizeIn, strIn);
        break;
    case LLD_CC_POLL_BUTTON:
        lResult = stCapacity < kDwordSize ? LLD_INVALID_PARAMETER : pollInto(PollButton(pOut, strIn));
        break;
    case LLD_CC_GET_INDICATOR:
        lResult = GetIndicator(pOut, pstSizeOut, strIn);
        break;
    case LLD_CC_SET_INDICATOR:
        lResult = SetIndicator(pIn, stSizeIn, strIn);
        break;
    case LLD_CC_EXEC_CONTROL:
        lResult = ExecControl(pIn, stSizeIn, strIn);
        break;
    case LLD_CC_RESET_SCANNER_COUNTER:
        lResult = ResetScannerCounter(pIn, stSizeIn, strIn);
        break;
    case LLD_CC_SESSION_STATE_CHANGED:
        lResult = SessionStateChanged(pIn, stSizeIn);
        break;
    case LLD_CC_GET_CALIBRATION_STATUS:
    case LLD_CC_START_CALIBRATION:
    case LLD_CC_GET_CLEANING_STATUS:
    case LLD_CC_START_CLEANING:
        lResult = LLD_NOT_IMPLEMENTED;
        break;
    case LLD_CC_POLL_BUTTONS:
        lResult = PollButtons(pstrOut);
        break;
    case LLD_CC_WRITE_DEFAULT_FIRMWARE:
        lResult = WriteDefaultFirmware();
        break;
    case LLD_CC_LCD_SPLASH:
        lResult = WriteToLCDSplash();
        break;
    case LLD_CC_SET_LCD_COLORS:
        lResult = WriteToLCDColors(pIn, stSizeIn);
        break;
    case LLD_CC_WRITE_TO_LCD:
        lResult = WriteToLCDImage(pIn, stSizeIn);
        break;
    case LLD_CC_PASS_THROUGH:
        m_EngineScanner.SetTimeout(INFINITE);
        lResult = PassThrough(strIn, pstrOut, pIn, stSizeIn, pOut, pstSizeOut);
        SetDeviceTimeout(m_dwShortTimeout);
        break;
    default:
        lResult = CKRNBaseLLD::DoControlCode(dwControlCode, strIn, pstrOut, pIn, stSizeIn, pOut, pstSizeOut);
        break;
    }
    return lResult;
}

std::u16string CKRNEngineLLD::GetLastErrorString(LLDError lCode) {
    CFuncTraceHolder trace(BeginFuncTrace(*this, u"GetLastErrorString"));
    if (trace && IsTracingData(*this)) {
        trace->Trace(u"ErrorCode = 0x%X", static_cast<unsigned>(lCode));
    }
    return CEngineInterface::GetErrorString(lCode);
}
