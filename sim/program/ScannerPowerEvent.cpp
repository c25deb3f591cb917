// The scanner-power event's name from a device path, and the event made with the service's access
// list, set and reset.
#include "sim/program/ScannerPowerEvent.h"

#include "platform/advapi32/sddl.h"
#include "platform/kernel32/local_memory.h"
#include "platform/win32.h"

namespace scannersim {
namespace {

constexpr char16_t kImagingInterfaceSuffix[] = u"#{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";
// The service's access list: all access for LocalSystem and the Administrators, waiting for
// authenticated users. Whoever of the two makes the event first, the service's own create then
// opens it with the access it asks for, and its set and reset act on this one event.
constexpr char16_t kEventAccess[] = u"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100000;;;AU)";

} // namespace

std::u16string ScannerPowerEventName(const std::u16string& devicePath) {
    std::u16string upper = devicePath;
    for (char16_t& c : upper) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - u'a' + u'A');
        }
    }
    const std::size_t vid = upper.find(u"VID_");
    const std::size_t guid = vid == std::u16string::npos ? vid : upper.find(kImagingInterfaceSuffix, vid);
    if (guid == std::u16string::npos) {
        return {};
    }
    std::u16string device = upper.substr(vid, guid - vid);
    for (char16_t& c : device) {
        if (c == u'&') {
            c = u'_';
        }
    }
    return u"Global\\KRN_" + device + u"_ON";
}

ScannerPowerEvent::ScannerPowerEvent(const std::u16string& devicePath)
    : m_name(ScannerPowerEventName(devicePath)) {
    if (m_name.empty()) {
        return;
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kEventAccess, SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
        return;
    }
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof(attributes);
    attributes.lpSecurityDescriptor = descriptor;
    m_hEvent = CreateEventW(&attributes, TRUE, FALSE, m_name.c_str());
    // A service made it first and this account may only wait on it: it is the service's to keep.
    m_bLeftToService = m_hEvent == nullptr && GetLastError() == ERROR_ACCESS_DENIED;
    LocalFree(descriptor);
}

ScannerPowerEvent::~ScannerPowerEvent() {
    if (m_hEvent != nullptr) {
        ResetEvent(m_hEvent);
        CloseHandle(m_hEvent);
    }
}

bool ScannerPowerEvent::Set() {
    return m_hEvent != nullptr ? SetEvent(m_hEvent) != FALSE : m_bLeftToService;
}

bool ScannerPowerEvent::Reset() {
    return m_hEvent != nullptr ? ResetEvent(m_hEvent) != FALSE : m_bLeftToService;
}

} // namespace scannersim
