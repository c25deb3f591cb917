// ParseGamma: the text of a 256-entry tone table into its table slot.
#include <cstring>

#include "lld/device/LowBits.h"
#include "lld/settings/model/ScannerSettingsBase.h"
#include "lld/settings/tone/HexItemText.h"
#include "support/log/FuncTrace.h"

namespace {

constexpr std::size_t kGammaItems = 256;
// 256 items of four characters with single spaces between.
constexpr std::size_t kGammaMinLength = 1279;
// Item i starts at 5 * i: the last, 255, starts at 1275 and its four characters end at 1279,
// exactly the minimum length.
constexpr std::size_t kGammaItemPitch = 5;

} // namespace

// Items are decoded into a local table and copied out only once all 256 have been read, so a
// failure leaves pbyData unchanged. The caller must provide kGammaSlotBytes in either layout.
bool CKRNScannerSettingsBase::ParseGamma(const WCHAR* pszText, BYTE* pbyData) {
    bool bResult = false;
    CTracedCall trace(*this, u"ParseGamma", TraceDetail::WithData, ReturnsBool(&bResult), u"pbyData = 0x%X",
                      LowBits(pbyData));
    if (pbyData == nullptr) {
        LogError(u"ParseGamma failed because of invalid pbyData");
        return bResult;
    }
    if (trace) {
        trace->AddOutParams(u"*pbyData = %d ...", pbyData, TraceParamByte, nullptr);
    }

    // The length test applies to the normalised text; anything after item 255 is ignored.
    const std::u16string strText = NormaliseItemText(pszText);
    if (strText.size() < kGammaMinLength) {
        LogError(u"ParseGamma failed because of wrong string length");
        return bResult;
    }
    // Zero-filled because the whole slot is copied, including bytes the narrow layout leaves
    // unset.
    BYTE abyTable[kGammaSlotBytes] = {};
    const bool bWide = UsesWideGammaTables();
    for (std::size_t i = 0; i < kGammaItems; ++i) {
        unsigned int uValue = 0;
        if (!ReadHexItem(strText, kGammaItemPitch * i, 2, uValue)) {
            LogError(u"ParseGamma failed because of bad value");
            return bResult;
        }
        // Wide entries take two bytes, zero first: item 3 fills bytes 6 and 7.
        if (bWide) {
            abyTable[2 * i] = 0;
            abyTable[2 * i + 1] = static_cast<BYTE>(uValue);
        } else {
            abyTable[i] = static_cast<BYTE>(uValue);
        }
    }
    std::memcpy(pbyData, abyTable, sizeof(abyTable));
    bResult = true;
    return bResult;
}
