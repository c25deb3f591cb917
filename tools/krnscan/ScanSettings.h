// The program's options as scanner settings: the supported-settings document edited so that the
// wanted image sources, stream type, resolution and JPEG transfer are the selected ones, ready to
// be sent as the current settings. With keepUnsaid (a settings file the user wrote) only the
// options the command line gave change the document.
#pragma once

#include <optional>
#include <string>

#include "tools/krnscan/ScanOptions.h"

namespace krnscan {

// The edited document, or nothing with a one-line reason (a document that cannot be read, a
// resolution the scanner does not offer).
std::optional<std::u16string> ApplyScanOptions(const std::u16string& supported, const ScanOptions& options,
                                               bool keepUnsaid, std::string* error);

} // namespace krnscan
