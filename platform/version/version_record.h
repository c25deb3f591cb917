// The version record that the project's modules carry, and the version-information block that
// GetFileVersionInfoW hands to its callers.
//
// The record is a read-only data block in the module's ELF section ".krn_version" (made at build
// time by krn_version_record() in cmake/VersionRecord.cmake), holding UTF-8 lines:
//     KRNVERSION 1
//     Translation=040904b0          (language and code page, 4 hex digits each)
//     FileVersion=1, 0, 0, 1        (any number of string values)
// The block is the platform's own layout: a header that carries the translation, a table of
// string entries, then the texts as zero-terminated UTF-16. VerQueryValueW returns pointers into
// it, so callers need nothing but the block.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/winapi/types.h"

namespace platform {

inline constexpr char kVersionRecordSection[] = ".krn_version";
inline constexpr std::size_t kMaxVersionRecordBytes = 64 * 1024;

struct VersionRecord {
    WORD language = 0;
    WORD codePage = 0;
    std::vector<std::pair<std::u16string, std::u16string>> strings;
};

// Nothing when the text is not a well-formed record.
std::optional<VersionRecord> ParseVersionRecord(std::string_view text);

std::vector<BYTE> BuildVersionBlock(const VersionRecord& record);

// The value at a sub-block path ("\VarFileInfo\Translation", "\StringFileInfo\040904b0\FileVersion",
// compared case-insensitively): a pointer into the block and its length (bytes for the
// translation, characters with the terminator for strings). False when the block is not one of
// ours or holds no such value.
bool QueryVersionBlock(const void* block, std::u16string_view subBlock, void** value, UINT* length);

} // namespace platform
