// Reading, writing and removing a service's key and its values in the service database.
#include "platform/advapi32/service_database.h"

#include <cstring>

#include "platform/advapi32/registry/registry.h"
#include "platform/advapi32/registry/registry_text.h"

namespace platform {
namespace {

// The longest dependency list read back, in bytes.
constexpr DWORD kLongestDependencyList = 16384;

// Closes the key on every path.
class OpenKey {
public:
    OpenKey() = default;
    ~OpenKey() {
        if (m_key != nullptr) {
            RegCloseKey(m_key);
        }
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    // For a single open per object: a second open through this pointer would overwrite the first
    // handle, which would then never be closed.
    HKEY* Out() { return &m_key; }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// A missing value, another type and a wrong size all give the fallback, so the caller cannot tell
// them from a stored value equal to it.
DWORD ReadDword(HKEY key, const char16_t* name, DWORD fallback) {
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value) {
        return fallback;
    }
    return value;
}

// A value that cannot be read looks the same as an empty one, which suits the optional texts.
std::u16string ReadText(HKEY key, const char16_t* name) {
    std::u16string text;
    return ReadRegistryStringValue(key, name, text) == ERROR_SUCCESS ? text : std::u16string();
}

// A REG_MULTI_SZ list: its texts up to the empty one that ends it.
std::vector<std::u16string> ReadList(HKEY key, const char16_t* name) {
    DWORD type = 0;
    DWORD size = 0;
    // The first call asks for type and size alone. A list over the limit is treated like a missing
    // one rather than cut short.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_MULTI_SZ || size > kLongestDependencyList) {
        return {};
    }
    std::u16string bytes(size / sizeof(char16_t), u'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    // The value may have become shorter between the two calls; the size from the second one
    // decides how much is text.
    bytes.resize(size / sizeof(char16_t));
    std::vector<std::u16string> items;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find(u'\0', start);
        // A last text without its terminator runs to the end of the data. For a, NUL, bc, NUL, NUL
        // the texts start at 0 and 2, and the empty one at 5 ends the list.
        const std::size_t stop = end == std::u16string::npos ? bytes.size() : end;
        if (stop == start) {
            break;
        }
        items.push_back(bytes.substr(start, stop - start));
        start = stop + 1;
    }
    return items;
}

LSTATUS WriteDword(HKEY key, const char16_t* name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// The copy supplies the terminator that a string_view need not have, and the stored size counts
// it: abc takes (3 + 1) * 2 = 8 bytes.
LSTATUS WriteText(HKEY key, const char16_t* name, DWORD type, std::u16string_view text) {
    const std::u16string terminated(text);
    return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(terminated.c_str()),
                          static_cast<DWORD>((terminated.size() + 1) * sizeof(char16_t)));
}

// Each text gets a terminator and one more closes the list, so a and bc make 6 characters, 12
// bytes. An empty item would end the list early when ReadList reads it back.
LSTATUS WriteList(HKEY key, const char16_t* name, const std::vector<std::u16string>& items) {
    std::u16string bytes;
    for (const std::u16string& item : items) {
        bytes += item;
        bytes += u'\0';
    }
    bytes += u'\0';
    return RegSetValueExW(key, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size() * sizeof(char16_t)));
}

} // namespace

DWORD CheckServiceName(std::u16string_view name) {
    // A backslash separates registry keys, so a name holding one would lead to a key deeper than
    // the service's own.
    if (name.empty() || name.size() > kMaxServiceNameLength ||
        name.find_first_of(u"/\\") != std::u16string_view::npos) {
        return ERROR_INVALID_NAME;
    }
    for (const char16_t c : name) {
        if (c < u' ') {
            return ERROR_INVALID_NAME; // no line of the server's account book can hold it
        }
    }
    return ERROR_SUCCESS;
}

// Joins the name as it stands. Callers must have passed it through CheckServiceName if it comes
// from outside.
std::u16string ServiceKeyPath(std::u16string_view name) {
    return std::u16string(kServicesKey) + u"\\" + std::u16string(name);
}

// Any failure to open the key for reading gives false, not just a missing key.
bool ServiceKeyExists(std::u16string_view name) {
    OpenKey key;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, ServiceKeyPath(name).c_str(), 0, KEY_READ, key.Out()) ==
           ERROR_SUCCESS;
}

DWORD ReadServiceConfig(std::u16string_view name, ServiceConfig* config) {
    OpenKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ServiceKeyPath(name).c_str(), 0, KEY_READ, key.Out()) !=
        ERROR_SUCCESS) {
        return ERROR_SERVICE_DOES_NOT_EXIST;
    }
    // Filled separately and moved out at the end, so the caller's config is unchanged on an error.
    ServiceConfig read;
    read.type = ReadDword(key.Get(), u"Type", SERVICE_WIN32_OWN_PROCESS);
    read.startType = ReadDword(key.Get(), u"Start", SERVICE_DEMAND_START);
    read.errorControl = ReadDword(key.Get(), u"ErrorControl", SERVICE_ERROR_NORMAL);
    // The one value a service cannot do without; the others fall back to defaults or empty texts.
    if (ReadRegistryStringValue(key.Get(), u"ImagePath", read.imagePath) != ERROR_SUCCESS) {
        return ERROR_INVALID_DATA;
    }
    read.displayName = ReadText(key.Get(), u"DisplayName");
    read.objectName = ReadText(key.Get(), u"ObjectName");
    read.loadOrderGroup = ReadText(key.Get(), u"Group");
    read.dependencies = ReadList(key.Get(), u"DependOnService");
    *config = std::move(read);
    return ERROR_SUCCESS;
}

// Writes the values one after another and stops at the first error, which is returned. Nothing is
// rolled back: the key and the values written before the error stay.
DWORD WriteServiceConfig(std::u16string_view name, const ServiceConfig& config) {
    OpenKey key;
    // RegCreateKeyExW opens the key when it already exists, so success does not mean that the
    // service is new. A caller that must not overwrite one has to check with ServiceKeyExists
    // first.
    if (const LSTATUS created =
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, ServiceKeyPath(name).c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, nullptr, key.Out(), nullptr);
        created != ERROR_SUCCESS) {
        return static_cast<DWORD>(created);
    }
    LSTATUS result = WriteDword(key.Get(), u"Type", config.type);
    if (result == ERROR_SUCCESS) {
        result = WriteDword(key.Get(), u"Start", config.startType);
    }
    if (result == ERROR_SUCCESS) {
        result = WriteDword(key.Get(), u"ErrorControl", config.errorControl);
    }
    if (result == ERROR_SUCCESS) {
        // REG_EXPAND_SZ marks a path that may hold environment references such as %SystemRoot%; it
        // is stored unexpanded.
        result = WriteText(key.Get(), u"ImagePath", REG_EXPAND_SZ, config.imagePath);
    }
    if (result == ERROR_SUCCESS) {
        result = WriteText(key.Get(), u"DisplayName", REG_SZ, config.displayName);
    }
    if (result == ERROR_SUCCESS) {
        result = WriteText(key.Get(), u"ObjectName", REG_SZ, config.objectName);
    }
    // An empty group or dependency list is not written. On a new key that reads back the same,
    // since ReadServiceConfig turns a missing value into an empty one.
    if (result == ERROR_SUCCESS && !config.loadOrderGroup.empty()) {
        result = WriteText(key.Get(), u"Group", REG_SZ, config.loadOrderGroup);
    }
    if (result == ERROR_SUCCESS && !config.dependencies.empty()) {
        result = WriteList(key.Get(), u"DependOnService", config.dependencies);
    }
    return static_cast<DWORD>(result);
}

// The name must not be empty or unchecked here, because the whole tree below the resulting path
// goes. The registry's error is passed on, including the one for a key that does not exist.
DWORD RemoveServiceKey(std::u16string_view name) {
    return static_cast<DWORD>(RegDeleteTreeW(HKEY_LOCAL_MACHINE, ServiceKeyPath(name).c_str()));
}

} // namespace platform
