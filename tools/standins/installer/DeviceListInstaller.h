// The device list of this build's driver package, laid into the prefix's INF folder as the
// driver installation installs a package's setup information: from then on the prefix's bus watch
// plugs in the scanners it names.
#pragma once

#include <string>

// True when the list is installed (or was, saying the same); false with a one-line reason.
bool LayPackageDeviceList(std::string* error);
