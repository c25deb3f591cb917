// The temporary folder of a test process on the emulated USB bus. umockdev's preload stands its
// test bed in for every path under /dev, for the process and every program it starts: a prefix,
// a test's folder or the test bed itself under /dev (TMPDIR=/dev/shm/...) is not where they look.
#pragma once

#include <string>

namespace testing_support {

// In a process under umockdev's preload whose TMPDIR is under /dev, points TMPDIR at /tmp (for
// the process and its children), before anything makes a folder there. Empty when the process
// may go on; otherwise why its tests cannot run.
std::string KeepTemporaryFolderOffDev();

} // namespace testing_support
