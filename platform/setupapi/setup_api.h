// The setup API over the prefix's device database (devices.h): device information sets, their
// devices and device interfaces, the interface detail with the device path, two device registry
// properties and the device's registry keys. A set is a snapshot taken when it is made: devices
// plugged in or out later change what the next set lists, not this one.
#pragma once

#include "platform/advapi32/registry/registry.h"
#include "platform/setupapi/config_manager.h"
#include "platform/winapi/guid.h"
#include "platform/winapi/types.h"

using HDEVINFO = PVOID;
using PBYTE = BYTE*;

// Error numbers of the setup API.
constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_INVALID_USER_BUFFER = 1784;
constexpr DWORD ERROR_KEY_DOES_NOT_EXIST = 0xE0000204;
constexpr DWORD ERROR_INVALID_REG_PROPERTY = 0xE0000209;

// SetupDiGetClassDevsW flags.
constexpr DWORD DIGCF_DEFAULT = 0x00000001;
constexpr DWORD DIGCF_PRESENT = 0x00000002;
constexpr DWORD DIGCF_ALLCLASSES = 0x00000004;
constexpr DWORD DIGCF_PROFILE = 0x00000008;
constexpr DWORD DIGCF_DEVICEINTERFACE = 0x00000010;

// Device interface flags.
constexpr DWORD SPINT_ACTIVE = 0x00000001;

// Device registry properties.
constexpr DWORD SPDRP_HARDWAREID = 0x00000001;
constexpr DWORD SPDRP_DRIVER = 0x00000009;
constexpr DWORD SPDRP_MAXIMUM_PROPERTY = 0x00000025;

// SetupDiOpenDevRegKey scopes and key kinds.
constexpr DWORD DICS_FLAG_GLOBAL = 0x00000001;
constexpr DWORD DICS_FLAG_CONFIGSPECIFIC = 0x00000002;
constexpr DWORD DIREG_DEV = 0x00000001;
constexpr DWORD DIREG_DRV = 0x00000002;

// cbSize of each record must be its sizeof (ERROR_INVALID_USER_BUFFER otherwise): 32, 32 and 8
// on this 64-bit host, as on 64-bit Windows.
struct SP_DEVINFO_DATA {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
};
using PSP_DEVINFO_DATA = SP_DEVINFO_DATA*;

struct SP_DEVICE_INTERFACE_DATA {
    DWORD cbSize;
    GUID InterfaceClassGuid;
    DWORD Flags;
    ULONG_PTR Reserved;
};
using PSP_DEVICE_INTERFACE_DATA = SP_DEVICE_INTERFACE_DATA*;

struct SP_DEVICE_INTERFACE_DETAIL_DATA_W {
    DWORD cbSize;
    WCHAR DevicePath[1];
};
using PSP_DEVICE_INTERFACE_DETAIL_DATA_W = SP_DEVICE_INTERFACE_DETAIL_DATA_W*;

// With DIGCF_DEVICEINTERFACE the set holds the devices that expose an interface of ClassGuid
// (of any class with DIGCF_ALLCLASSES); without it, the devices of the setup class ClassGuid
// (all devices with DIGCF_ALLCLASSES). DIGCF_PRESENT keeps only the devices plugged in now.
// Enumerator must be null and hwndParent is not used. INVALID_HANDLE_VALUE on failure:
// ERROR_INVALID_PARAMETER (no class and no DIGCF_ALLCLASSES, an enumerator), ERROR_INVALID_FLAGS.
HDEVINFO SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND hwndParent, DWORD Flags);

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);

// The set's devices in enumeration order; ERROR_NO_MORE_ITEMS past the last.
BOOL SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA DeviceInfoData);

// The set's interfaces of InterfaceClassGuid, of every device in order or of DeviceInfoData's
// device alone; ERROR_NO_MORE_ITEMS past the last. Flags is SPINT_ACTIVE for a present device.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                 const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                 PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData);

// Two calls: without a buffer (size 0) it fails with ERROR_INSUFFICIENT_BUFFER and gives the
// required size in bytes; then a buffer of that size, with cbSize set to the record's size, gets
// the device path. DeviceInfoData, when given, receives the interface's device on both calls.
BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO DeviceInfoSet, PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W DeviceInterfaceDetailData,
                                      DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                      PSP_DEVINFO_DATA DeviceInfoData);

// SPDRP_HARDWAREID (REG_MULTI_SZ) and SPDRP_DRIVER (REG_SZ). A property the device lacks, and
// every other property, gives ERROR_INVALID_DATA; a number past the last property
// ERROR_INVALID_REG_PROPERTY; a buffer too small ERROR_INSUFFICIENT_BUFFER with the size needed.
BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                       DWORD Property, PDWORD PropertyRegDataType, PBYTE PropertyBuffer,
                                       DWORD PropertyBufferSize, PDWORD RequiredSize);

// DIREG_DRV opens the driver key, DIREG_DEV the hardware key, with samDesired; there is one
// hardware profile, so both scopes open the same key. INVALID_HANDLE_VALUE on failure:
// ERROR_KEY_DOES_NOT_EXIST when the device has no such key, ERROR_INVALID_FLAGS, or the
// registry's error.
HKEY SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope,
                          DWORD HwProfile, DWORD KeyType, REGSAM samDesired);
