// The service database: one key per service under
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\services, with the values Windows keeps there
// (Type, Start, ErrorControl, ImagePath, DisplayName, ObjectName, Group, DependOnService). The manager side
// writes and removes a key through the registry API, so the registry's rules on HKLM writes apply to
// installing services; the platform server reads a key when it starts the service.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/winapi/services.h"

namespace platform {

inline constexpr char16_t kServicesKey[] = u"SYSTEM\\CurrentControlSet\\services";

// The longest service name, in characters.
inline constexpr std::size_t kMaxServiceNameLength = 256;

struct ServiceConfig {
    DWORD type = SERVICE_WIN32_OWN_PROCESS;
    DWORD startType = SERVICE_DEMAND_START;
    DWORD errorControl = SERVICE_ERROR_NORMAL;
    std::u16string imagePath;
    std::u16string displayName;
    std::u16string objectName;
    std::u16string loadOrderGroup;
    std::vector<std::u16string> dependencies;
};

// ERROR_INVALID_NAME for an empty name, one longer than kMaxServiceNameLength or one holding a
// slash, a backslash or a control character; else ERROR_SUCCESS.
DWORD CheckServiceName(std::u16string_view name);

// The service's key path below HKEY_LOCAL_MACHINE.
std::u16string ServiceKeyPath(std::u16string_view name);

bool ServiceKeyExists(std::u16string_view name);

// ERROR_SERVICE_DOES_NOT_EXIST when the service has no key, ERROR_INVALID_DATA when its
// ImagePath is missing or not a string.
DWORD ReadServiceConfig(std::u16string_view name, ServiceConfig* config);

// Creates the service's key with the configuration; the registry's error when it cannot.
DWORD WriteServiceConfig(std::u16string_view name, const ServiceConfig& config);

// Removes the service's key with everything below it.
DWORD RemoveServiceKey(std::u16string_view name);

} // namespace platform
