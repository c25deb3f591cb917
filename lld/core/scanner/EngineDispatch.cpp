// CKRNEngineLLD::DoControlCode: the table of the device control codes, one row a code with the
// operation that serves it, and the dispatch through it after the size check it makes itself.
#include <cstring>

#include "interfaces/ScanLLDControlCodes.h"
#include "interfaces/ScanLLDResults.h"
#include "lld/core/scanner/EngineLLD.h"
#include "support/log/FuncTrace.h"

namespace {

// This serves both as the capacity that the bDwordOut rows demand and as the size they report
// back.
constexpr SIZE_T kDwordSize = sizeof(DWORD);

// PollSensor and PollButton report 4 bytes on success and none on failure.
LLDError Polled(SIZE_T* pstSizeOut, LLDError lPoll) {
    *pstSizeOut = lPoll == LLD_SUCCESS ? kDwordSize : 0;
    // The code goes back unchanged, so a failed poll gives the caller its error together with a
    // size of 0.
    return lPoll;
}

} // namespace

// The table lives inside a member function so that its lambdas may reach the protected members, as
// the pass-through row does with m_EngineScanner. It is static, so the returned row stays valid
// after the call. To add a code, add a row; without one the code goes to the base class.
const CKRNEngineLLD::ControlRow* CKRNEngineLLD::FindControlRow(DWORD dwControlCode) {
    using Args = ControlArgs;
    // A code with this row is answered here with LLD_NOT_IMPLEMENTED. Dropping the row would not
    // be the same, since the code would then reach the base class.
    constexpr auto notImplemented = [](CKRNEngineLLD&, const Args&) { return LLD_NOT_IMPLEMENTED; };
    // One row a code: the operation with the arguments it takes, in their order; a row with
    // bDwordOut answers 0x8005 without calling it when the capacity at pstSizeOut is below 4.
    static constexpr ControlRow kRows[] = {
        {LLD_CC_LOCK_SCANNER,
         [](CKRNEngineLLD& lld, const Args& a) { return lld.LockScanner(a.pIn, a.stSizeIn); }},
        {LLD_CC_UNLOCK_SCANNER, [](CKRNEngineLLD& lld, const Args&) { return lld.UnlockScanner(); }},
        {LLD_CC_GET_STATUS,
         [](CKRNEngineLLD& lld, const Args& a) {
             // GetStatus returns a state and not an error code, so the value travels in the output
             // buffer and the call itself reports success whatever the state is.
             const DWORD dwStatus = lld.GetStatus();
             // Copied bytewise because pOut is an untyped caller buffer with no promise of DWORD
             // alignment.
             std::memcpy(a.pOut, &dwStatus, sizeof(dwStatus));
             *a.pstSizeOut = kDwordSize;
             return LLD_SUCCESS;
         },
         true},
        {LLD_CC_GET_SCANNER_INFO_STRING,
         [](CKRNEngineLLD& lld, const Args& a) { return lld.GetScannerInfoString(a.pstrOut); }},
        {LLD_CC_POLL_SENSOR,
         [](CKRNEngineLLD& lld, const Args& a) {
             // The poll is an argument of Polled, so it has finished before the size is written.
             // pstSizeOut cannot be null here: the dispatch counts a null one as capacity 0 and
             // refuses the row.
             return Polled(a.pstSizeOut, lld.PollSensor(a.pOut, a.strIn));
         },
         true},
        {LLD_CC_GET_SCANNER_SUPPORTED_STRING,
         [](CKRNEngineLLD& lld, const Args& a) { return lld.GetScannerSupportedString(a.pstrOut); }},
        {LLD_CC_GET_SCANNER_CURRENT_STRING,
         [](CKRNEngineLLD& lld, const Args& a) { return lld.GetScannerCurrentString(a.pstrOut); }},
        {LLD_CC_SET_SCANNER_CURRENT_STRING,
         [](CKRNEngineLLD& lld, const Args& a) { return lld.SetScannerCurrentString(a.strIn); }},
        {LLD_CC_RESET_CURRENT_SETTINGS,
         [](CKRNEngineLLD& lld, const Args& a) { return lld.ResetCurrentSettings(a.pstrOut); }},
        {LLD_CC_CANCEL_OPERATION, [](CKRNEngineLLD& lld, const Args&) { return lld.CancelOperation(); }},
        {LLD_CC_WRITE_FIRMWARE,
         [](CKRNEngineLLD& lld, const Args& a) { return lld.WriteFirmware(a.pIn, a.stSizeIn, a.strIn); }},
        {LLD_CC_POLL_BUTTON,
         [](CKRNEngineLLD& lld, const Args& a) {
             return Polled(a.pstSizeOut, lld.PollButton(a.pOut, a.strIn));
         },
         true},
        {LLD_CC_GET_INDICATOR,
         [](CKRNEngineLLD& lld, const Args& a) { return lld.GetIndicator(a.pOut, a.pstSizeOut, a.strIn); }},
        {LLD_CC_SET_INDICATOR,
         [](CKRNEngineLLD& lld, const Args& a) { return lld.SetIndicator(a.pIn, a.stSizeIn, a.strIn); }},
        {LLD_CC_EXEC_CONTROL,
         [](CKRNEngineLLD& lld, const Args& a) { return lld.ExecControl(a.pIn, a.stSizeIn, a.strIn); }},
        {LLD_CC_RESET_SCANNER_COUNTER,
         [](CKRNEngineLLD& lld, const Args& a) {
             return lld.ResetScannerCounter(a.pIn, a.stSizeIn, a.strIn);
         }},
        {LLD_CC_SESSION_STATE_CHANGED,
         [](CKRNEngineLLD& lld, const Args& a) { return lld.SessionStateChanged(a.pIn, a.stSizeIn); }},
        {LLD_CC_GET_CALIBRATION_STATUS, notImplemented},
        {LLD_CC_START_CALIBRATION, notImplemented},
        {LLD_CC_POLL_BUTTONS, [](CKRNEngineLLD& lld, const Args& a) { return lld.PollButtons(a.pstrOut); }},
        {LLD_CC_WRITE_DEFAULT_FIRMWARE,
         [](CKRNEngineLLD& lld, const Args&) { return lld.WriteDefaultFirmware(); }},
        {LLD_CC_GET_CLEANING_STATUS, notImplemented},
        {LLD_CC_START_CLEANING, notImplemented},
        {LLD_CC_LCD_SPLASH, [](CKRNEngineLLD& lld, const Args&) { return lld.WriteToLCDSplash(); }},
        {LLD_CC_SET_LCD_COLORS,
         [](CKRNEngineLLD& lld, const Args& a) { return lld.WriteToLCDColors(a.pIn, a.stSizeIn); }},
        {LLD_CC_WRITE_TO_LCD,
         [](CKRNEngineLLD& lld, const Args& a) { return lld.WriteToLCDImage(a.pIn, a.stSizeIn); }},
        // The device waits for a raw command as long as it takes; then the short time-out again.
        {LLD_CC_PASS_THROUGH,
         [](CKRNEngineLLD& lld, const Args& a) {
             lld.m_EngineScanner.SetTimeout(INFINITE);
             const LLDError lResult =
                 lld.PassThrough(a.strIn, a.pstrOut, a.pIn, a.stSizeIn, a.pOut, a.pstSizeOut);
             // The result is held in lResult so that this runs after a failed command too;
             // otherwise the next request would inherit the endless wait.
             lld.SetDeviceTimeout(lld.m_dwShortTimeout);
             return lResult;
         }},
    };
    // The first match wins, so a second row for the same code would never be reached.
    for (const ControlRow& row : kRows) {
        if (row.dwCode == dwControlCode) {
            return &row;
        }
    }
    return nullptr;
}

// Looks up the row, checks the capacity only where the row asks for it, then runs the operation on
// this object. The operation's own code is the result.
LLDError CKRNEngineLLD::DoControlCode(DWORD dwControlCode, BSTR strIn, BSTR* pstrOut, void* pIn,
                                      SIZE_T stSizeIn, void* pOut, SIZE_T* pstSizeOut) {
    LLDError lResult = LLD_SUCCESS;
    // The trace is given the address of lResult, so each path stores its result there before it
    // returns. lResult is declared first and therefore outlives the trace.
    CTracedCall trace(*this, u"DoControlCode", TraceDetail::WithData, ReturnsInt(&lResult),
                      u"dwControlCode = %d", static_cast<int>(dwControlCode));
    // Read before any operation runs, because *pstSizeOut is both the capacity on entry and the
    // size written on return.
    const SIZE_T stCapacity = pstSizeOut != nullptr ? *pstSizeOut : 0;
    const ControlRow* pRow = FindControlRow(dwControlCode);
    if (pRow == nullptr) {
        // The call names the base class explicitly; a plain virtual call would come straight back
        // into this function.
        lResult = CKRNBaseLLD::DoControlCode(dwControlCode, strIn, pstrOut, pIn, stSizeIn, pOut, pstSizeOut);
        return lResult;
    }
    // With a capacity of 3 a status request ends here and pOut stays untouched; with 4 it goes on.
    // Rows without the flag get no capacity check here, and those that need the size are handed
    // pstSizeOut itself.
    if (pRow->bDwordOut && stCapacity < kDwordSize) {
        lResult = LLD_INVALID_PARAMETER;
        return lResult;
    }
    lResult = pRow->pOperation(*this, ControlArgs{strIn, pstrOut, pIn, stSizeIn, pOut, pstSizeOut});
    return lResult;
}

// Despite the name, the text belongs to the code passed in, not to a remembered last error. No
// state of this object is consulted, so it works on a closed scanner as well.
std::u16string CKRNEngineLLD::GetLastErrorString(LLDError lCode) {
    CTracedCall trace(*this, u"GetLastErrorString", TraceDetail::WithData, ReturnsNothing(),
                      u"ErrorCode = 0x%X", static_cast<unsigned>(lCode));
    return CEngineInterface::GetErrorString(lCode);
}
