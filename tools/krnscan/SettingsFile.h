// The settings file of --settings, read and checked before anything starts: a regular file of a
// bounded size, text in an encoding of the driver's documents, well-formed XML of a bounded depth,
// a document whose root is the settings documents' and that holds at least one setting. The
// driver would take any other XML without a word and scan with the scanner's own settings.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace krnscan {

// The largest settings file read. The driver's biggest document is some 240 KB as UTF-16 (half of
// that as UTF-8); this leaves room for comments and indentation and stays far below what one call
// to the HAL service can carry.
constexpr std::size_t kMaxSettingsFileBytes = 1024 * 1024;
// The deepest nesting of elements taken; the driver's documents nest some fifteen deep.
constexpr std::size_t kMaxSettingsDepth = 64;

// The document as text for the driver, or nothing with a one-line reason that names the file.
std::optional<std::u16string> ReadSettingsFile(const std::string& path, std::string* error);

// The checks of the file's content, its bytes read: the document as text, or nothing with a
// one-line reason that begins with named (the file as the line names it).
std::optional<std::u16string> SettingsDocumentOf(std::string_view bytes, const std::string& named,
                                                 std::string* error);

} // namespace krnscan
