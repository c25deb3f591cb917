// The folder the sides go into, tried before the scanner is taken: the stack's shared one.
#pragma once

#include "tools/scannerstack/OutputFolder.h"

namespace krnscan {

using scannerstack::PrepareOutputFolder;

} // namespace krnscan
