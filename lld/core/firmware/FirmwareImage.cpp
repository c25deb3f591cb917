// Finding the firmware image resource the module carries for a board, and its bytes.
#include "lld/core/firmware/FirmwareImage.h"

#include "platform/kernel32/loader/modules.h"
#include "platform/kernel32/loader/resources.h"

namespace {

constexpr WCHAR kFirmwareResourceType[] = u"BINARY";

// The module this driver core is built into: its resources hold the images.
HMODULE OwnModule() {
    return platform::ModuleFromAddress(reinterpret_cast<const void*>(&OwnModule));
}

} // namespace

std::optional<FirmwareImage> FindFirmwareImage(UINT uResourceId) {
    const HMODULE hModule = OwnModule();
    const HRSRC hResource =
        FindResourceW(hModule, MAKEINTRESOURCE(static_cast<WORD>(uResourceId)), kFirmwareResourceType);
    if (hResource == nullptr) {
        return std::nullopt;
    }
    const DWORD dwSize = SizeofResource(hModule, hResource);
    const HGLOBAL hLoaded = LoadResource(hModule, hResource);
    const void* pvData = hLoaded != nullptr ? LockResource(hLoaded) : nullptr;
    if (pvData == nullptr) {
        return std::nullopt;
    }
    return FirmwareImage{static_cast<const BYTE*>(pvData), dwSize};
}
