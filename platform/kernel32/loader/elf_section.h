// Reading one named section of an ELF file from disk, without loading the file.
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class ElfSectionResult {
    Found,
    NotElf,     // not a 64-bit little-endian ELF file, or a damaged one
    NoSection,  // no section of that name, or one larger than allowed
    Unreadable, // the file could not be opened or read; errno tells why
};

// Every offset and size read from the file is checked against the file's size before use.
ElfSectionResult ReadElfSection(const std::string& hostPath, std::string_view sectionName,
                                std::size_t maxBytes, std::string& content);

} // namespace platform
