// The prefix's small files and the modules' version records, read from bytes: the first byte
// chooses the server's service-account book (looked up, then noted in and forgotten from), the
// owner file of a prefix (read, and the process it names watched), the clock file, a module file
// whose version section is read and parsed, or a version record's text alone; a parsed record
// is built into the block GetFileVersionInfoW hands out and queried there.
#include <sys/stat.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInput.h"
#include "platform/core/prefix.h"
#include "platform/core/prefix_owner.h"
#include "platform/kernel32/clock_file.h"
#include "platform/kernel32/loader/elf_section.h"
#include "platform/server/service_account_book.h"
#include "platform/text/unicode.h"
#include "platform/version/version_record.h"

namespace {

bool WriteHostFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// The account of each name the lines hold, as the book must read it: the number of the last
// line of that name whose account is a decimal number that fits an account, or none.
std::map<std::u16string, std::optional<uid_t>> ExpectedAccounts(std::string_view text) {
    std::map<std::u16string, std::optional<uid_t>> accounts;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            continue;
        }
        std::optional<uid_t>& expected = accounts[platform::Utf8ToUtf16(line.substr(tab + 1))];
        uid_t account = 0;
        const auto [stop, failure] = std::from_chars(line.data(), line.data() + tab, account);
        if (tab > 0 && failure == std::errc() && stop == line.data() + tab) {
            expected = account;
        }
    }
    return accounts;
}

void ReadAccountBook(std::span<const std::uint8_t> bytes) {
    const std::string path = platform::PrefixFile("service-accounts");
    if (!WriteHostFile(path, bytes)) {
        return;
    }
    ::chmod(path.c_str(), 0600); // the server's own, so that it is trusted and read
    platform::server::ServiceAccountBook book;
    // A service runs as the account its line names, and as no other: a line whose number does not
    // name an account (a sign, blanks, more digits than an account has) must not count.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (const auto& [name, expected] : ExpectedAccounts(text)) {
        if (platform::server::FoldServiceName(name) == name && book.Find(name) != expected) {
            std::abort();
        }
    }
    book.Note(u"Fuzz Service", 1000);
    book.Forget(u"Fuzz Service");
    std::remove(path.c_str());
}

void ReadOwner(std::span<const std::uint8_t> bytes) {
    // A folder of its own: the process's prefix has its owner already.
    const std::string folder = platform::PrefixFile("fuzz-owner");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!WriteHostFile(platform::PrefixOwnerFile(folder), bytes)) {
        return;
    }
    if (const std::optional<platform::PrefixOwner> owner = platform::ReadPrefixOwner(folder)) {
        platform::WatchPrefixOwner(*owner);
    }
}

void UseVersionRecord(std::string_view text) {
    const std::optional<platform::VersionRecord> record = platform::ParseVersionRecord(text);
    if (!record) {
        return;
    }
    const std::vector<BYTE> block = platform::BuildVersionBlock(*record);
    void* value = nullptr;
    UINT length = 0;
    platform::QueryVersionBlock(block.data(), u"\\VarFileInfo\\Translation", &value, &length);
    platform::QueryVersionBlock(block.data(), u"\\", &value, &length);
    for (const auto& [name, ignored] : record->strings) {
        platform::QueryVersionBlock(block.data(), u"\\StringFileInfo\\040904b0\\" + name, &value, &length);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint8_t which = input.Byte() % 5;
    const auto bytes = input.Rest();
    switch (which) {
    case 0:
        ReadAccountBook(bytes);
        break;
    case 1:
        ReadOwner(bytes);
        break;
    case 2: {
        const std::u16string path = fuzz::WriteInputFile("clock", bytes);
        platform::ClockState state;
        if (!path.empty()) {
            platform::ParseClockFile(platform::ToHostPath(path), &state);
        }
        break;
    }
    case 3: {
        const std::u16string path = fuzz::WriteInputFile("module.dll", bytes);
        std::string content;
        if (!path.empty() &&
            platform::ReadElfSection(platform::ToHostPath(path), platform::kVersionRecordSection,
                                     platform::kMaxVersionRecordBytes,
                                     content) == platform::ElfSectionResult::Found) {
            UseVersionRecord(content);
        }
        break;
    }
    default:
        UseVersionRecord(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        break;
    }
    return 0;
}
