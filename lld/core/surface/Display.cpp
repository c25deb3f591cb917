// The panel's colour display: the splash image in blue on white (found among the module's
// resources), the caller's colours, or the caller's image.
#include <vector>

#include "interfaces/ScanLLDResults.h"
#include "lld/core/scanner/EngineLLD.h"
#include "lld/core/surface/OperationChecks.h"
#include "lld/core/surface/SplashImage.h"
#include "lld/device/records/PanelRecords.h"
#include "platform/kernel32/loader/resources.h"
#include "support/utilities/ProcessSetup.h"

namespace {

// Three bytes of text colour followed by three of background colour, in the order SetColor takes
// them.
constexpr SIZE_T kColorBytes = 6;

} // namespace

// The returned pointer carries no length, so callers read PANEL_IMAGE_LENGTH bytes from it. A
// resource of any other size is therefore answered like a missing one.
const BYTE* FindSplashImage() {
    const HMODULE hModule = GetModuleInstance();
    const HRSRC hResource = FindResourceW(hModule, MAKEINTRESOURCE(IDR_LCD_SPLASH_IMAGE), RT_RCDATA);
    if (hResource == nullptr || SizeofResource(hModule, hResource) != PANEL_IMAGE_LENGTH) {
        return nullptr;
    }
    // The bytes belong to the loaded module: the caller neither frees nor changes them.
    return static_cast<const BYTE*>(LockResource(LoadResource(hModule, hResource)));
}

LLDError CKRNEngineLLD::WriteToLCDSplash() {
    if (const LLDError lLocked = RequireLocked(*this, u"WriteToLCD"); lLocked != LLD_SUCCESS) {
        return lLocked;
    }
    const BYTE* pbyImage = FindSplashImage();
    if (pbyImage == nullptr) {
        LogError(u"WriteToLCD failed because the splash image is missing");
        return LLD_DRIVER_FAILURE;
    }
    // Blue text (0, 0, 255) on white. The colours go first, and a failed SetColor skips the image,
    // so the last sense read below belongs to the command that failed.
    if (!m_EngineScanner.SetColor(0, 0, 255, 255, 255, 255) || !m_EngineScanner.SetLCDImage(pbyImage)) {
        return m_EngineScanner.InterpretSenseData(m_EngineScanner.GetLastSense());
    }
    return LLD_SUCCESS;
}

LLDError CKRNEngineLLD::WriteToLCDColors(void* pIn, SIZE_T stSizeIn) {
    // Arguments are checked before the state, so short input gives LLD_INVALID_PARAMETER even on
    // an unlocked scanner. Bytes past the sixth are ignored.
    if (pIn == nullptr || stSizeIn < kColorBytes) {
        return LLD_INVALID_PARAMETER;
    }
    if (const LLDError lLocked = RequireLocked(*this, u"WriteToLCD"); lLocked != LLD_SUCCESS) {
        return lLocked;
    }
    const auto* pbyColors = static_cast<const BYTE*>(pIn);
    if (!m_EngineScanner.SetColor(pbyColors[0], pbyColors[1], pbyColors[2], pbyColors[3], pbyColors[4],
                                  pbyColors[5])) {
        return m_EngineScanner.InterpretSenseData(m_EngineScanner.GetLastSense());
    }
    return LLD_SUCCESS;
}

LLDError CKRNEngineLLD::WriteToLCDImage(void* pIn, SIZE_T stSizeIn) {
    if (pIn == nullptr || stSizeIn < PANEL_IMAGE_LENGTH) {
        return LLD_INVALID_PARAMETER;
    }
    if (const LLDError lLocked = RequireLocked(*this, u"WriteToLCD"); lLocked != LLD_SUCCESS) {
        return lLocked;
    }
    const auto* pbyImage = static_cast<const BYTE*>(pIn);
    // Copies exactly one panel image, so a longer caller buffer is cut to size and SetLCDImage
    // works on memory this call owns.
    const std::vector<BYTE> image(pbyImage, pbyImage + PANEL_IMAGE_LENGTH);
    if (!m_EngineScanner.SetLCDImage(image.data())) {
        return m_EngineScanner.InterpretSenseData(m_EngineScanner.GetLastSense());
    }
    return LLD_SUCCESS;
}
