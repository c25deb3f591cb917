// Whole-file reads and writes for document loads and saves, with Windows error results.
#pragma once

#include <cstddef>
#include <string>

#include "platform/msxml6/xml_parse_error.h"

namespace platform::xml::detail {

// Settings documents are small; a larger file is refused rather than read into memory.
constexpr std::size_t kMaxDocumentFileBytes = 64 * 1024 * 1024;

// False with error filled when the file cannot be read.
bool ReadWholeFile(const std::string& hostPath, std::string& bytes, XmlParseError& error);
HRESULT WriteWholeFile(const std::string& hostPath, const std::string& bytes);

} // namespace platform::xml::detail
