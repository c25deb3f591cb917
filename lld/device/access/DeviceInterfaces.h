// Scoped wrappers of the setup API for the walk over the present imaging device interfaces. Each
// reports its outcome as a platform error code (0 = success) and frees what it holds.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

// The imaging device class of the still-image driver.
inline constexpr GUID kImagingInterfaceClass = {
    0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};

// The present device interfaces of the imaging class.
class CDeviceInfoSet {
public:
    CDeviceInfoSet();
    ~CDeviceInfoSet();
    CDeviceInfoSet(const CDeviceInfoSet&) = delete;
    CDeviceInfoSet& operator=(const CDeviceInfoSet&) = delete;

    HDEVINFO Get() const { return m_hSet; }
    DWORD GetError() const { return m_dwError; }

private:
    HDEVINFO m_hSet = INVALID_HANDLE_VALUE;
    DWORD m_dwError = ERROR_INVALID_PARAMETER;
};

// The detail of one interface of a set: its device path. ERROR_NO_MORE_ITEMS past the last one.
class CDeviceInterfaceDetail {
public:
    CDeviceInterfaceDetail(const CDeviceInfoSet& set, DWORD dwMemberIndex);
    CDeviceInterfaceDetail(const CDeviceInterfaceDetail&) = delete;
    CDeviceInterfaceDetail& operator=(const CDeviceInterfaceDetail&) = delete;

    DWORD GetError() const { return m_dwError; }
    // Valid when the error is 0.
    std::u16string GetDevicePath() const;

private:
    void ReadDetail(HDEVINFO hSet, SP_DEVICE_INTERFACE_DATA& entry);

    DWORD m_dwError = ERROR_INVALID_PARAMETER;
    std::vector<BYTE> m_Buffer;
};
