// The panel's two Qt resource trees. The panel's own tree (brand font, pictures, panel
// translations) is compiled in and registered with the library. The Drivers page's tree (its
// translations) is a binary resource file that the library carries as a module resource and that
// the page manager registers only while an application object of its own lives.
#pragma once

#include <QtGlobal>

namespace cfgpanel_resources {

// Registers the Drivers page's tree and answers its data, which the matching
// UnregisterDriversPageTree wants; null when the library carries no such tree or Qt refused it.
const uchar* RegisterDriversPageTree();
// Withdraws that registration; false when it was not registered.
bool UnregisterDriversPageTree(const uchar* pTree);

} // namespace cfgpanel_resources
