// Parsing a module's version record, and building and querying the version-information block.
#include "platform/version/version_record.h"

#include <cstddef>
#include <cstring>

#include "platform/text/unicode.h"

namespace platform {
namespace {

constexpr std::string_view kRecordTag = "KRNVERSION 1";
constexpr char kBlockMagic[8] = {'K', 'R', 'N', 'V', 'B', 'L', 'K', '1'};
constexpr std::size_t kMaxStrings = 64;
constexpr std::size_t kMaxKeyLength = 64;
constexpr std::size_t kMaxValueLength = 1024;

struct BlockHeader {
    char magic[8];
    DWORD size;
    DWORD stringCount;
    WORD translation[2]; // what "\VarFileInfo\Translation" points at
};

struct BlockString {
    DWORD keyOffset;
    DWORD keyLength;
    DWORD valueOffset;
    DWORD valueLength; // characters, the terminator included
};

// Up to eight hexadecimal digits, in a narrow or a wide text.
template <typename Char> std::optional<DWORD> ParseHex(std::basic_string_view<Char> text) {
    if (text.empty() || text.size() > 8) {
        return std::nullopt;
    }
    DWORD value = 0;
    for (const Char c : text) {
        const int digit = HexDigitValue(static_cast<char16_t>(c));
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<DWORD>(digit);
    }
    return value;
}

bool TextFits(DWORD offset, DWORD length, DWORD blockSize) {
    return length >= 1 && offset <= blockSize && length <= (blockSize - offset) / sizeof(WCHAR);
}

std::vector<std::u16string_view> SplitPath(std::u16string_view path) {
    std::vector<std::u16string_view> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find(u'\\');
        if (slash != 0) {
            parts.push_back(path.substr(0, slash));
        }
        path = slash == std::u16string_view::npos ? std::u16string_view() : path.substr(slash + 1);
    }
    return parts;
}

} // namespace

std::optional<VersionRecord> ParseVersionRecord(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    VersionRecord record;
    bool tagged = false;
    bool translated = false;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        if (!tagged) {
            if (line != kRecordTag) {
                return std::nullopt;
            }
            tagged = true;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals == 0) {
            continue;
        }
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "Translation") {
            const auto translation = value.size() == 8 ? ParseHex(value) : std::nullopt;
            if (!translation) {
                return std::nullopt;
            }
            record.language = static_cast<WORD>(*translation >> 16);
            record.codePage = static_cast<WORD>(*translation & 0xFFFF);
            translated = true;
        } else if (key.size() <= kMaxKeyLength && value.size() <= kMaxValueLength &&
                   record.strings.size() < kMaxStrings) {
            record.strings.emplace_back(Utf8ToUtf16(key), Utf8ToUtf16(value));
        }
    }
    if (!translated) {
        return std::nullopt;
    }
    return record;
}

std::vector<BYTE> BuildVersionBlock(const VersionRecord& record) {
    const std::size_t tableOffset = sizeof(BlockHeader);
    std::size_t textOffset = tableOffset + record.strings.size() * sizeof(BlockString);
    std::size_t size = textOffset;
    for (const auto& [key, value] : record.strings) {
        size += (key.size() + 1 + value.size() + 1) * sizeof(WCHAR);
    }
    std::vector<BYTE> block(size, 0);

    BlockHeader header{};
    std::memcpy(header.magic, kBlockMagic, sizeof kBlockMagic);
    header.size = static_cast<DWORD>(size);
    header.stringCount = static_cast<DWORD>(record.strings.size());
    header.translation[0] = record.language;
    header.translation[1] = record.codePage;
    std::memcpy(block.data(), &header, sizeof header);

    auto putText = [&](const std::u16string& text) {
        const std::size_t offset = textOffset;
        std::memcpy(block.data() + offset, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
        textOffset += (text.size() + 1) * sizeof(WCHAR);
        return static_cast<DWORD>(offset);
    };
    for (std::size_t i = 0; i < record.strings.size(); ++i) {
        const auto& [key, value] = record.strings[i];
        BlockString entry{};
        entry.keyOffset = putText(key);
        entry.keyLength = static_cast<DWORD>(key.size() + 1);
        entry.valueOffset = putText(value);
        entry.valueLength = static_cast<DWORD>(value.size() + 1);
        std::memcpy(block.data() + tableOffset + i * sizeof(BlockString), &entry, sizeof entry);
    }
    return block;
}

bool QueryVersionBlock(const void* block, std::u16string_view subBlock, void** value, UINT* length) {
    if (block == nullptr || value == nullptr || length == nullptr) {
        return false;
    }
    auto* bytes = static_cast<BYTE*>(const_cast<void*>(block));
    BlockHeader header{};
    std::memcpy(&header, bytes, sizeof header);
    if (std::memcmp(header.magic, kBlockMagic, sizeof kBlockMagic) != 0 || header.size < sizeof header ||
        header.stringCount > (header.size - sizeof header) / sizeof(BlockString)) {
        return false;
    }

    const std::vector<std::u16string_view> parts = SplitPath(subBlock);
    if (parts.size() == 2 && EqualsNoCase(parts[0], u"VarFileInfo") &&
        EqualsNoCase(parts[1], u"Translation")) {
        *value = bytes + offsetof(BlockHeader, translation);
        *length = sizeof header.translation;
        return true;
    }
    if (parts.size() != 3 || !EqualsNoCase(parts[0], u"StringFileInfo") || parts[1].size() != 8) {
        return false;
    }
    const auto translation = ParseHex(parts[1]);
    if (!translation || *translation != ((DWORD{header.translation[0]} << 16) | header.translation[1])) {
        return false;
    }
    for (DWORD i = 0; i < header.stringCount; ++i) {
        BlockString entry{};
        std::memcpy(&entry, bytes + sizeof header + i * sizeof(BlockString), sizeof entry);
        if (!TextFits(entry.keyOffset, entry.keyLength, header.size) ||
            !TextFits(entry.valueOffset, entry.valueLength, header.size)) {
            return false;
        }
        const auto* key = reinterpret_cast<const WCHAR*>(bytes + entry.keyOffset);
        if (EqualsNoCase(std::u16string_view(key, entry.keyLength - 1), parts[2])) {
            *value = bytes + entry.valueOffset;
            *length = entry.valueLength;
            return true;
        }
    }
    return false;
}

} // namespace platform
