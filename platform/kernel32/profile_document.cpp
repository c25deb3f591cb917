// ProfileDocument: an INI file's lines, their sections and keys found, and values set and removed.
#include "platform/kernel32/profile_document.h"

#include "platform/text/text_helpers.h"

namespace platform {
namespace {

// Holds an INI text as a list of lines and edits just the lines a call concerns, so comments,
// blank lines and unknown lines keep their place. The constructor splits the text, FindSection and
// FindKey turn names into line positions, and reading, setting and deleting work on those
// positions. A position holds only until a line is inserted or erased. Quotes around a value are
// taken off on reading, but a value being set is stored as given.
std::u16string_view Unquote(std::u16string_view text) {
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front()) {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

// The name of a "[name]" line; nothing for any other line.
std::optional<std::u16string_view> SectionName(std::u16string_view line) {
    const std::u16string_view text = Trim(line);
    if (text.empty() || text.front() != u'[') {
        return std::nullopt;
    }
    // In "[abc]" the bracket closes at index 4, so the name is 4 - 1 = 3 characters from index 1.
    // Without a closing bracket the rest of the line is the name.
    const std::size_t close = text.find(u']');
    return Trim(text.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1));
}

// The key of a "key=value" line; nothing for any other line.
std::optional<std::u16string_view> KeyName(std::u16string_view line) {
    // The first equals sign divides the line: "a=b=c" is key "a" with value "b=c".
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos) {
        return std::nullopt;
    }
    return Trim(line.substr(0, equals));
}

bool IsBlank(std::u16string_view line) {
    return Trim(line).empty();
}

} // namespace

ProfileDocument::ProfileDocument(std::u16string_view text) {
    while (!text.empty()) {
        const std::size_t newline = text.find(u'\n');
        std::u16string_view line = text.substr(0, newline);
        // Lines may end in LF or CR LF; Text writes CR LF for both.
        if (!line.empty() && line.back() == u'\r') {
            line.remove_suffix(1);
        }
        m_lines.emplace_back(line);
        // A newline at the very end leaves nothing to split, so "a\n" is one line, not two.
        text = newline == std::u16string_view::npos ? std::u16string_view() : text.substr(newline + 1);
    }
}

std::optional<ProfileDocument::Range> ProfileDocument::FindSection(std::u16string_view section) const {
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const auto name = SectionName(m_lines[i]);
        if (!name || !EqualsNoCase(*name, Trim(section))) {
            continue;
        }
        std::size_t end = i + 1;
        // The range runs up to the next header, which it excludes. Of several sections with the
        // same name, the first one is found.
        while (end < m_lines.size() && !SectionName(m_lines[end])) {
            ++end;
        }
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> ProfileDocument::FindKey(const Range& range, std::u16string_view key) const {
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        const auto name = KeyName(m_lines[i]);
        if (name && EqualsNoCase(*name, Trim(key))) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::u16string> ProfileDocument::Value(std::u16string_view section,
                                                     std::u16string_view key) const {
    const auto range = FindSection(section);
    if (!range) {
        return std::nullopt;
    }
    const auto line = FindKey(*range, key);
    if (!line) {
        return std::nullopt;
    }
    const std::u16string_view text = m_lines[*line];
    // FindKey matched this line, so it has an equals sign. Trimming comes before unquoting, so
    // blanks inside the quotes survive.
    return std::u16string(Unquote(Trim(text.substr(text.find(u'=') + 1))));
}

void ProfileDocument::SetValue(std::u16string_view section, std::u16string_view key,
                               std::u16string_view value) {
    const auto range = FindSection(section);
    if (!range) {
        m_lines.push_back(u"[" + std::u16string(Trim(section)) + u"]");
        m_lines.push_back(std::u16string(Trim(key)) + u"=" + std::u16string(value));
        return;
    }
    // Of duplicate keys the first is changed, the same one that Value reads.
    if (const auto line = FindKey(*range, key)) {
        // Keep the key as it was spelt in the file.
        m_lines[*line] = std::u16string(*KeyName(m_lines[*line])) + u"=" + std::u16string(value);
        return;
    }
    std::size_t insertAt = range->end;
    // Steps back over trailing blank lines, so the new key joins the others and the gap before the
    // next section stays. With the header at 0, a key at 1, a blank at 2 and end 3, it goes in at
    // 2. It never moves above the header.
    while (insertAt > range->header + 1 && IsBlank(m_lines[insertAt - 1])) {
        --insertAt;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                   std::u16string(Trim(key)) + u"=" + std::u16string(value));
}

bool ProfileDocument::DeleteKey(std::u16string_view section, std::u16string_view key) {
    auto range = FindSection(section);
    if (!range) {
        return false;
    }
    bool removed = false;
    // Removes each duplicate too; otherwise the next one would become the key's value.
    while (const auto line = FindKey(*range, key)) {
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*line));
        // The section is now one line shorter; an unchanged end would take in the next section's
        // header and then its keys.
        --range->end;
        removed = true;
    }
    return removed;
}

bool ProfileDocument::DeleteSection(std::u16string_view section) {
    bool removed = false;
    // Searches afresh after each erase, since the lines have moved, until no section of that name
    // is left.
    while (const auto range = FindSection(section)) {
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                      m_lines.begin() + static_cast<std::ptrdiff_t>(range->end));
        removed = true;
    }
    return removed;
}

std::u16string ProfileDocument::Text() const {
    std::u16string text;
    // The last line gets a line end as well; a document without lines gives an empty text.
    for (const std::u16string& line : m_lines) {
        text += line;
        text += u"\r\n";
    }
    return text;
}

} // namespace platform
