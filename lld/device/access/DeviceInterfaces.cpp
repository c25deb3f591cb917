// CDeviceInfoSet and CDeviceInterfaceDetail: the imaging interface set opened and freed, and one member's
// path read.
#include "lld/device/access/DeviceInterfaces.h"

#include <cstddef>
#include <cstring>
#include <new>

// An exception from the setup call is turned into an error code with no set held, so callers need
// only check GetError.
CDeviceInfoSet::CDeviceInfoSet() {
    try {
        m_hSet = SetupDiGetClassDevsW(&kImagingInterfaceClass, nullptr, nullptr,
                                      DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
        m_dwError = m_hSet != INVALID_HANDLE_VALUE ? ERROR_SUCCESS : ::GetLastError();
    } catch (...) {
        m_hSet = INVALID_HANDLE_VALUE;
        m_dwError = ERROR_INVALID_PARAMETER;
    }
}

CDeviceInfoSet::~CDeviceInfoSet() {
    if (m_hSet != INVALID_HANDLE_VALUE) {
        SetupDiDestroyDeviceInfoList(m_hSet);
    }
}

CDeviceInterfaceDetail::CDeviceInterfaceDetail(const CDeviceInfoSet& set, DWORD dwMemberIndex) {
    SP_DEVICE_INTERFACE_DATA entry{};
    // The setup API requires the structure size to be filled in before the call.
    entry.cbSize = sizeof(entry);
    if (!SetupDiEnumDeviceInterfaces(set.Get(), nullptr, &kImagingInterfaceClass, dwMemberIndex, &entry)) {
        m_dwError = ::GetLastError();
        return;
    }
    ReadDetail(set.Get(), entry);
}

// Asks twice: first without a buffer to learn the size, then with one of that size. The bytes are
// kept in m_Buffer, so the path stays readable after the set is freed.
void CDeviceInterfaceDetail::ReadDetail(HDEVINFO hSet, SP_DEVICE_INTERFACE_DATA& entry) {
    DWORD dwRequired = 0;
    if (SetupDiGetDeviceInterfaceDetailW(hSet, &entry, nullptr, 0, &dwRequired, nullptr)) {
        m_dwError = ERROR_SUCCESS; // a detail without a path: nothing to take
        return;
    }
    m_dwError = ::GetLastError();
    // The first call is expected to fail with exactly this code; another one is a real error and
    // is kept for GetError.
    if (m_dwError != ERROR_INSUFFICIENT_BUFFER) {
        return;
    }
    // Guarantees that the buffer can hold the fixed structure whose cbSize is written below.
    if (dwRequired < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
        m_dwError = ERROR_INVALID_DATA;
        return;
    }
    try {
        m_Buffer.assign(dwRequired, 0);
    } catch (const std::bad_alloc&) {
        m_dwError = ERROR_NOT_ENOUGH_MEMORY;
        return;
    }
    auto* pDetail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(m_Buffer.data());
    // This is the size of the fixed structure, not of the whole buffer, which is passed separately
    // as dwRequired.
    pDetail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (SetupDiGetDeviceInterfaceDetailW(hSet, &entry, pDetail, dwRequired, nullptr, nullptr)) {
        m_dwError = ERROR_SUCCESS;
        return;
    }
    m_dwError = ::GetLastError();
    // Emptied so that GetDevicePath returns an empty string after a failure.
    m_Buffer.clear();
}

std::u16string CDeviceInterfaceDetail::GetDevicePath() const {
    constexpr std::size_t kPathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);
    if (m_Buffer.size() <= kPathOffset) {
        return {};
    }
    // The text after the size field, up to its terminator or the end of the buffer.
    const std::size_t maxChars = (m_Buffer.size() - kPathOffset) / sizeof(WCHAR);
    std::u16string strPath(maxChars, u'\0');
    std::memcpy(strPath.data(), m_Buffer.data() + kPathOffset, maxChars * sizeof(WCHAR));
    // c_str() ends in a terminator of its own, so the length search stops even if the buffer holds
    // none.
    strPath.resize(std::char_traits<char16_t>::length(strPath.c_str()));
    return strPath;
}
