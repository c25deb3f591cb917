// The imaging devices of the setup API as the binding reads them, and the text helpers it uses:
// case-blind comparison, BSTR and registry texts.
#include "buttonhal/DeviceSet.h"

#include "platform/winapi/errors.h"

namespace buttonhal {
namespace {

constexpr GUID kImagingClass = {0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};
constexpr char16_t kClassKeyPrefix[] = u"SYSTEM\\CurrentControlSet\\Control\\Class\\";
// Property and value buffers hold at most 260 bytes or 260 characters.
constexpr DWORD kPropertyBytes = 260;
constexpr DWORD kTextCharacters = 260;
// No scanner list comes near this; it bounds a walk over a damaged device database.
constexpr DWORD kMaxDevices = 1024;

std::u16string StringProperty(HDEVINFO set, SP_DEVINFO_DATA& data, DWORD property) {
    WCHAR buffer[kPropertyBytes / sizeof(WCHAR) + 1] = {};
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(set, &data, property, &type, reinterpret_cast<PBYTE>(buffer),
                                           kPropertyBytes, nullptr)) {
        return {};
    }
    // The first text of a list; the extra element keeps an unterminated one bounded.
    return std::u16string(buffer);
}

} // namespace

ImagingDeviceSet::ImagingDeviceSet()
    : m_set(SetupDiGetClassDevsW(&kImagingClass, nullptr, nullptr, DIGCF_DEVICEINTERFACE)) {}

ImagingDeviceSet::~ImagingDeviceSet() {
    if (IsValid()) {
        SetupDiDestroyDeviceInfoList(m_set);
    }
}

bool ImagingDeviceSet::Device(DWORD index, SP_DEVINFO_DATA* pData) const {
    if (index >= kMaxDevices) {
        return false;
    }
    *pData = SP_DEVINFO_DATA{};
    pData->cbSize = sizeof(SP_DEVINFO_DATA);
    return SetupDiEnumDeviceInfo(m_set, index, pData) != FALSE;
}

std::u16string ImagingDeviceSet::DriverKeyPath(SP_DEVINFO_DATA& data) const {
    const std::u16string driver = StringProperty(m_set, data, SPDRP_DRIVER);
    return driver.empty() ? std::u16string() : kClassKeyPrefix + driver;
}

std::u16string ImagingDeviceSet::HardwareId(SP_DEVINFO_DATA& data) const {
    return LowerText(StringProperty(m_set, data, SPDRP_HARDWAREID));
}

std::u16string ImagingDeviceSet::SymbolicName(SP_DEVINFO_DATA& data) const {
    HKEY key = SetupDiOpenDevRegKey(m_set, &data, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE || key == nullptr) {
        return {};
    }
    std::u16string name;
    ReadRegistryText(key, u"SymbolicName", &name);
    RegCloseKey(key);
    return name;
}

std::u16string LowerText(std::u16string text) {
    for (char16_t& c : text) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return text;
}

bool EqualIgnoringCase(const std::u16string& a, const std::u16string& b) {
    return LowerText(a) == LowerText(b);
}

std::u16string BstrText(BSTR bstr) {
    return bstr == nullptr ? std::u16string() : std::u16string(bstr, SysStringLen(bstr));
}

bool ReadRegistryText(HKEY key, const WCHAR* pszName, std::u16string* pText) {
    WCHAR buffer[kTextCharacters] = {};
    DWORD type = 0;
    DWORD size = sizeof(buffer);
    if (RegQueryValueExW(key, pszName, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) !=
        ERROR_SUCCESS) {
        return false;
    }
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || size < sizeof(WCHAR) || size % sizeof(WCHAR) != 0 ||
        buffer[size / sizeof(WCHAR) - 1] != 0) {
        return false;
    }
    *pText = std::u16string(buffer, size / sizeof(WCHAR) - 1);
    return true;
}

} // namespace buttonhal
