// The QL8872's firmware rules: the one image size it takes, which running firmware may be
// replaced, and which built-in image (and version) belongs to its board.
#include "lld/core/firmware/FirmwareImage.h"
#include "lld/core/process/ModuleResources.h"
#include "lld/core/scanner/ScannerLLD.h"
#include "lld/settings/nvdata/DeviceValues.h"

namespace {

// 216 chunks of 8192 bytes.
constexpr SIZE_T kModelImageSize = 1769472;
constexpr LLDError LLD_WRONG_PARAMETER = 15;
// Test firmware ("T." revisions) after this one may not be replaced.
constexpr char16_t kLastReplaceableTestFirmware[] = u"T.22";
constexpr std::size_t kBoardByte = 2;

bool IsNewerBoard() {
    return module_resources::GetBoardVersion()[kBoardByte] != 0;
}

} // namespace

LLDError CScannerLLD::CheckFirmwareImage(const BYTE*, SIZE_T stSize) {
    return stSize == kModelImageSize ? LLD_SUCCESS : LLD_WRONG_PARAMETER;
}

bool CScannerLLD::CanUpdateFirmware() {
    // Without a built-in image there is nothing to update to.
    if (!FindFirmwareImage(GetFirmwareResourceID())) {
        return false;
    }
    const std::u16string strRevision = GetDeviceValues().strFirmwareRevision;
    if (strRevision.find(u"T.") == std::u16string::npos) {
        return true;
    }
    return strRevision <= kLastReplaceableTestFirmware;
}

std::u16string CScannerLLD::GetDefaultFirmwareVersion() {
    if (!FindFirmwareImage(GetFirmwareResourceID())) {
        return {};
    }
    return IsNewerBoard() ? u"2.00" : u"1.02";
}

UINT CScannerLLD::GetFirmwareResourceID() {
    return IsNewerBoard() ? IDR_FIRMWARE_IMAGE_NEWER_BOARD : IDR_FIRMWARE_IMAGE;
}
