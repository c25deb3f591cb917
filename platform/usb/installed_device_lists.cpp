// Device lists: parsing and formatting one, reading it from a file, installing it into the prefix,
// and loading the installed lists with the stamp that tells when they change.
#include "platform/usb/installed_device_lists.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/core/prefix.h"
#include "platform/text/format.h"
#include "platform/text/text_helpers.h"

namespace platform {
namespace {

// Parser and formatter share these keys, so what FormatDeviceList writes ParseDeviceList can read
// back. A changed key makes lists already installed fail as a whole, since an unknown entry is an
// error.
constexpr std::string_view kDeviceKey = "device";
constexpr std::string_view kUdevRuleKey = "udev-rule";
constexpr std::string_view kGrantCommandKey = "grant-command";
constexpr std::string_view kHardwareIdHead = "USB\\VID_";
constexpr std::string_view kProductPart = "&PID_";
// A prefix holds a few packages; a folder of more files than this is read no further.
constexpr std::size_t kMaxInstalledLists = 256;

// Exactly four digits of either case, so the value cannot outgrow a WORD. "1a2B" runs through 1,
// 26, 418 and 6699, which is 0x1A2B.
std::optional<WORD> Hex4(std::string_view text) {
    if (text.size() != 4) {
        return std::nullopt;
    }
    WORD value = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        value = static_cast<WORD>(value * 16 + digit);
    }
    return value;
}

// "USB\VID_vvvv&PID_pppp", in any case.
std::optional<UsbDeviceId> ParseHardwareId(std::string_view text) {
    // The head is 8 characters and the product part 5, so the vendor digits sit at 8 to 11, the
    // product digits at 17 to 20, and the whole is 21 long. The exact length is tested first: it
    // keeps the later substr positions in range and refuses an id with anything after the product
    // digits.
    const std::size_t productAt = kHardwareIdHead.size() + 4;
    if (text.size() != productAt + kProductPart.size() + 4 ||
        !EqualsNoCase(text.substr(0, kHardwareIdHead.size()), kHardwareIdHead) ||
        !EqualsNoCase(text.substr(productAt, kProductPart.size()), kProductPart)) {
        return std::nullopt;
    }
    const std::optional<WORD> vendor = Hex4(text.substr(kHardwareIdHead.size(), 4));
    const std::optional<WORD> product = Hex4(text.substr(productAt + kProductPart.size()));
    if (!vendor || !product) {
        return std::nullopt;
    }
    return UsbDeviceId{*vendor, *product};
}

// The carriage return counts as blank, so lists with CRLF line ends parse alike. The result is a
// view into the caller's text and lives no longer than that text.
std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string ListFileName(std::string_view package) {
    return std::string(package) + kDeviceListSuffix;
}

// A folder that cannot be opened, such as one not created yet, sets ec and gives an empty result
// instead of an exception.
std::vector<std::filesystem::path> ListFiles() {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    std::filesystem::directory_iterator entries(InstalledDeviceListFolder(), ec);
    for (; !ec && entries != std::filesystem::directory_iterator() && files.size() < kMaxInstalledLists;
         entries.increment(ec)) {
        const std::filesystem::path& path = entries->path();
        // extension() is the part from the last dot, so a file that InstallDeviceList is still
        // writing, ending in ".new-" and a process id, is passed over.
        if (path.extension() == kDeviceListSuffix && entries->is_regular_file(ec)) {
            files.push_back(path);
        }
    }
    // Directory order is unspecified. Sorting gives Naming a fixed precedence and keeps the stamp
    // equal while nothing changes.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

std::u16string UsbHardwareId(const UsbDeviceId& id) {
    return FormatWide(u"USB\\VID_%04X&PID_%04X", id.vendorId, id.productId);
}

// One bad line fails the whole list, with its line number in the error, which must not be null and
// is written only on failure. Empty text is a valid, empty list.
std::optional<DeviceList> ParseDeviceList(std::string_view text, std::string* error) {
    if (text.size() > kMaxDeviceListBytes) {
        *error = "longer than " + std::to_string(kMaxDeviceListBytes) + " bytes";
        return std::nullopt;
    }
    DeviceList list;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        // A last line without a line break makes find return npos; the min turns that into the
        // text's size, so end + 1 cannot wrap and the loop still ends. "a\nb" drops 2 characters,
        // then 1.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = Trimmed(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        ++lineNumber;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::size_t space = line.find_first_of(" \t");
        const std::string_view key = line.substr(0, space);
        // The split is at the first blank only, so a rule or command keeps its inner spaces. A
        // line that is a key alone gets an empty value and is refused below, whether the key is
        // known or not.
        const std::string_view value = space == std::string_view::npos ? "" : Trimmed(line.substr(space));
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (value.empty()) {
            *error = where + "\"" + std::string(key) + "\" without a value";
            return std::nullopt;
        }
        if (key == kDeviceKey) {
            const std::optional<UsbDeviceId> id = ParseHardwareId(value);
            if (!id) {
                *error = where + "\"" + std::string(value) + "\" is no USB\\VID_vvvv&PID_pppp hardware id";
                return std::nullopt;
            }
            // A repeated id is kept once, at its first place.
            if (std::find(list.devices.begin(), list.devices.end(), *id) == list.devices.end()) {
                list.devices.push_back(*id);
            }
        } else if (key == kUdevRuleKey) {
            // A later line of the same key replaces the earlier one.
            list.udevRule = value;
        } else if (key == kGrantCommandKey) {
            list.grantCommand = value;
        } else {
            *error = where + "unknown entry \"" + std::string(key) + "\"";
            return std::nullopt;
        }
    }
    return list;
}

// The parser skips the comment lines, so they do not survive a round trip. Each comment must be a
// single line, because text after a break in it would be read as an entry.
std::string FormatDeviceList(const DeviceList& list, const std::vector<std::string>& comments) {
    std::string text;
    for (const std::string& comment : comments) {
        text += "# " + comment + "\n";
    }
    for (const UsbDeviceId& id : list.devices) {
        // The key, a space, the 21-character id and the line break take 29 characters with
        // four-digit ids, well within the buffer.
        char line[64];
        std::snprintf(line, sizeof line, "%.*s USB\\VID_%04X&PID_%04X\n", static_cast<int>(kDeviceKey.size()),
                      kDeviceKey.data(), id.vendorId, id.productId);
        text += line;
    }
    // Left out when empty, because the parser refuses a key without a value.
    if (!list.udevRule.empty()) {
        text += std::string(kUdevRuleKey) + " " + list.udevRule + "\n";
    }
    if (!list.grantCommand.empty()) {
        text += std::string(kGrantCommandKey) + " " + list.grantCommand + "\n";
    }
    return text;
}

std::optional<DeviceList> ReadDeviceList(const std::string& hostPath, std::string* error) {
    std::ifstream file(hostPath, std::ios::binary);
    if (!file) {
        *error = hostPath + " cannot be read";
        return std::nullopt;
    }
    // One byte more than the limit, so that an oversized file trips the parser's length check
    // instead of being cut short unnoticed. A shorter file ends the read early, and gcount tells
    // how much really arrived.
    std::string text(kMaxDeviceListBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    std::string reason;
    std::optional<DeviceList> list = ParseDeviceList(text, &reason);
    if (!list) {
        *error = hostPath + ": " + reason;
    }
    return list;
}

std::string InstalledDeviceListFolder() {
    return ToHostPath(kInstalledDeviceListFolder);
}

std::string InstalledDeviceListPath(std::string_view package) {
    return (std::filesystem::path(InstalledDeviceListFolder()) / ListFileName(package)).string();
}

// An equal list already in place is left untouched, so its time and the stamp stay the same. The
// devices are compared in order; a target that is missing or does not parse is simply written
// anew.
bool InstallDeviceList(std::string_view package, const DeviceList& list, std::string* error) {
    const std::string target = InstalledDeviceListPath(package);
    std::string ignored;
    const std::optional<DeviceList> installed = ReadDeviceList(target, &ignored);
    if (installed && installed->devices == list.devices && installed->udevRule == list.udevRule &&
        installed->grantCommand == list.grantCommand) {
        return true;
    }
    std::error_code ec;
    std::filesystem::create_directories(InstalledDeviceListFolder(), ec);
    // Aside under a name no reader takes for a list, so that a reader sees the old list or the new.
    const std::string aside = target + ".new-" + std::to_string(::getpid());
    {
        std::ofstream file(aside, std::ios::binary | std::ios::trunc);
        file << FormatDeviceList(list,
                                 {"The devices the driver package " + std::string(package) + " drives."});
        // Pushes the buffered bytes out, so that a failed write, as on a full disk, shows in the
        // stream's state before the rename replaces the old list.
        file.flush();
        if (!file) {
            file.close();
            std::filesystem::remove(aside, ec);
            *error = aside + " cannot be written";
            return false;
        }
    }
    std::filesystem::rename(aside, target, ec);
    if (ec) {
        std::filesystem::remove(aside, ec);
        *error = target + " cannot be written: " + ec.message();
        return false;
    }
    return true;
}

// The first list wins when several name the device, which after loading means the lowest file
// path. The pointer leads into lists and is valid only while that vector is unchanged.
const DeviceList* InstalledDeviceLists::Naming(const UsbDeviceId& id) const {
    for (const DeviceList& list : lists) {
        if (std::find(list.devices.begin(), list.devices.end(), id) != list.devices.end()) {
            return &list;
        }
    }
    return nullptr;
}

// A list that fails to read or parse becomes a problem text and does not keep the others from
// loading.
InstalledDeviceLists LoadInstalledDeviceLists() {
    InstalledDeviceLists installed;
    for (const std::filesystem::path& file : ListFiles()) {
        std::string error;
        if (std::optional<DeviceList> list = ReadDeviceList(file.string(), &error)) {
            installed.lists.push_back(std::move(*list));
        } else {
            installed.problems.push_back(error);
        }
    }
    return installed;
}

// Built from names, sizes and write times without reading contents, so it is cheap to compare
// again and again; a list added, removed or renamed changes it too.
std::string InstalledDeviceListsStamp() {
    std::string stamp;
    for (const std::filesystem::path& file : ListFiles()) {
        std::error_code ec;
        // With ec a file that vanishes after the listing yields an error value in the stamp rather
        // than an exception.
        const auto size = std::filesystem::file_size(file, ec);
        const auto time = std::filesystem::last_write_time(file, ec).time_since_epoch().count();
        stamp += file.filename().string() + ":" + std::to_string(size) + ":" + std::to_string(time) + "\n";
    }
    return stamp;
}

} // namespace platform
