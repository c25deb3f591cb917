// Registering and unregistering the Drivers page's resource tree from the module's resource.
#include "ui/cfgpanel/propsheet/PanelResourceTrees.h"

#include "platform/win32.h"

#include <QResource>

namespace cfgpanel_resources {
namespace {

// The module resource that holds the Drivers page's binary resource file.
constexpr WORD kDriversTreeId = 1;
constexpr char16_t kQtResourceType[] = u"QT_RCC";

// The tree's data inside the module this code is part of; it stays put while the module is loaded.
const uchar* DriversTreeData() {
    const HMODULE hModule = platform::ModuleFromAddress(reinterpret_cast<const void*>(&DriversTreeData));
    const HRSRC hResource = FindResourceW(hModule, MAKEINTRESOURCEW(kDriversTreeId), kQtResourceType);
    if (hResource == nullptr || SizeofResource(hModule, hResource) == 0) {
        return nullptr;
    }
    return static_cast<const uchar*>(LockResource(LoadResource(hModule, hResource)));
}

} // namespace

const uchar* RegisterDriversPageTree() {
    const uchar* pData = DriversTreeData();
    return pData != nullptr && QResource::registerResource(pData) ? pData : nullptr;
}

bool UnregisterDriversPageTree(const uchar* pTree) {
    return pTree != nullptr && QResource::unregisterResource(pTree);
}

} // namespace cfgpanel_resources
