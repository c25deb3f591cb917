// The text of an INI file as lines, with the lookups and edits of the private-profile calls.
// Section and key names compare case-insensitively; lines the calls do not touch (comments,
// blank lines, unknown text) stay as they are.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ProfileDocument {
public:
    explicit ProfileDocument(std::u16string_view text = {});

    // The value of the first such key of the first such section, trimmed of blanks and of one
    // pair of enclosing quotes; nothing when the section or key is missing.
    std::optional<std::u16string> Value(std::u16string_view section, std::u16string_view key) const;

    // Replaces the key's value in place, or adds the key at the end of the section, or adds the
    // section at the end of the text.
    void SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value);

    // Remove every such key of the first such section, or every such section; true when
    // something was removed.
    bool DeleteKey(std::u16string_view section, std::u16string_view key);
    bool DeleteSection(std::u16string_view section);

    // The lines, each ended by CR LF.
    std::u16string Text() const;

private:
    struct Range {
        std::size_t header; // the section's own line
        std::size_t end;    // one past its last line
    };

    std::optional<Range> FindSection(std::u16string_view section) const;
    std::optional<std::size_t> FindKey(const Range& range, std::u16string_view key) const;

    std::vector<std::u16string> m_lines;
};

} // namespace platform
