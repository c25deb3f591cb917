// ParseMatrix: the text of a 3x3 colour matrix of 12-bit items.
#include <cstring>

#include "lld/device/LowBits.h"
#include "lld/settings/model/ScannerSettingsBase.h"
#include "lld/settings/tone/HexItemText.h"
#include "support/log/FuncTrace.h"

namespace {

// Accepts a colour matrix only as a whole: the text is normalised, item i is read at place 6 * i
// into a local array, and the caller's matrix is written once all nine items are good.
constexpr std::size_t kMatrixItems = 9;
// Nine items of five characters with single spaces between.
constexpr std::size_t kMatrixMinLength = 53;
// Holds only when each item has three digits: in "0x1 0x200" place 6 falls on the digit 2, so the
// second item is refused.
constexpr std::size_t kMatrixItemPitch = 6;

} // namespace

bool CKRNScannerSettingsBase::ParseMatrix(const WCHAR* pszText, WORD* pMatrix) {
    bool bResult = false;
    CTracedCall trace(*this, u"ParseMatrix", TraceDetail::WithData, ReturnsBool(&bResult), u"pMatrix = 0x%X",
                      LowBits(pMatrix));
    if (pMatrix == nullptr) {
        LogError(u"ParseMatrix failed because of invalid pMatrix");
        return bResult;
    }
    if (trace) {
        trace->AddOutParams(u"*pMatrix = %d ...", pMatrix, TraceParamWord, nullptr);
    }

    // Null text becomes an empty string and fails the length check below.
    const std::u16string strText = NormaliseItemText(pszText);
    if (strText.size() < kMatrixMinLength) {
        LogError(u"ParseMatrix failed because of wrong string length");
        return bResult;
    }
    WORD awMatrix[kMatrixItems] = {};
    for (std::size_t i = 0; i < kMatrixItems; ++i) {
        unsigned int uValue = 0;
        if (!ReadHexItem(strText, kMatrixItemPitch * i, 3, uValue)) {
            LogError(u"ParseMatrix failed because of bad value");
            return bResult;
        }
        awMatrix[i] = static_cast<WORD>(uValue);
    }
    std::memcpy(pMatrix, awMatrix, sizeof(awMatrix));
    bResult = true;
    return bResult;
}
