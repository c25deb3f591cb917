/*
 * Finds the panel's splash image among the module's resources and returns a pointer into the
 * module's own memory, which the caller must not free.
 */
#include "lld/core/surface/SplashImage.h"

#include "lld/device/records/PanelRecords.h"
#include "platform/kernel32/loader/resources.h"
#include "support/utilities/ProcessSetup.h"

const BYTE* FindSplashImage() {
    const HMODULE hModule = GetModuleInstance();
    const HRSRC hResource = FindResourceW(hModule, MAKEINTRESOURCE(IDR_LCD_SPLASH_IMAGE), RT_RCDATA);
    if (hResource == nullptr || SizeofResource(hModule, hResource) != PANEL_IMAGE_LENGTH) {
        return nullptr;
    }
    return static_cast<const BYTE*>(LockResource(LoadResource(hModule, hResource)));
}
