// The registry functions the system calls, over one SQLite database in the prefix that every process of
// the prefix shares. Each call is one transaction, so a change is seen whole or not at all by the others.
//
// Trees: HKEY_LOCAL_MACHINE is one tree for the prefix; HKEY_CURRENT_USER is one tree per Linux user (by
// effective uid); HKEY_CLASSES_ROOT is the merged view of HKCU\Software\Classes over
// HKLM\Software\Classes. The 32-bit and 64-bit views are one tree: KEY_WOW64_32KEY and KEY_WOW64_64KEY are
// accepted and change nothing.
//
// Names: key and value names compare without regard to letter case and keep the case they were created
// with. A null or empty value name is the key's default (unnamed) value.
//
// Values are a type and raw bytes, stored as given: a string may lack its terminator, have an odd byte
// count or be of an unexpected type. RegQueryValueExW and RegEnumValueW hand back exactly the stored
// bytes and add nothing. In particular a REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ value read into a buffer
// of exactly its size carries no terminator unless one was stored. A caller that reads a string into a
// fixed buffer (for example 1024 bytes) must therefore either
//   - pass the buffer size less one WCHAR and zero the buffer's last WCHAR itself, or
//   - check the returned byte count: even, not zero, and the last WCHAR at count / 2 - 1 is zero,
// before it treats the buffer as a terminated text. A value larger than the buffer gives ERROR_MORE_DATA
// with the needed size and leaves the buffer untouched.
//
// Handles are process-wide and may be used from any thread. Handles opened before a fork stay usable in
// the child. A handle whose key was deleted (by any process) answers ERROR_KEY_DELETED until closed.
#pragma once

#include "platform/winapi/access_rights.h"
#include "platform/winapi/errors.h"
#include "platform/winapi/types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = ACCESS_MASK;
using LSTATUS = LONG;

// The predefined keys carry Windows' values, sign-extended to the pointer width as on 64-bit Windows.
inline HKEY const HKEY_CLASSES_ROOT =
    reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000000)));
inline HKEY const HKEY_CURRENT_USER =
    reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000001)));
inline HKEY const HKEY_LOCAL_MACHINE =
    reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000002)));

// Access rights of a key handle.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
constexpr REGSAM KEY_WRITE = READ_CONTROL | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | KEY_QUERY_VALUE | KEY_SET_VALUE |
                                  KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK;

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

// RegCreateKeyExW options and dispositions. Every key is kept; no other option is accepted.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens an existing key. A null or empty subkey opens a new handle to hKey itself. A key seeded as
// protected refuses opening with ERROR_ACCESS_DENIED; a missing key gives ERROR_FILE_NOT_FOUND; a path
// that begins with a backslash or holds an empty component gives ERROR_BAD_PATHNAME. *phkResult is null
// on failure.
LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);

// Opens the key, creating it and any missing key on its path (hKey needs KEY_CREATE_SUB_KEY when
// something is created). The class and security attributes are ignored. Through HKEY_CLASSES_ROOT a new
// key goes to the machine's classes tree unless its parent exists only in the user's.
LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                        REGSAM samDesired, const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                        LPDWORD lpdwDisposition);

// Reads a value's type and bytes. A null lpData asks for the size only (ERROR_SUCCESS). A buffer smaller
// than the value gives ERROR_MORE_DATA, the needed size in *lpcbData and the buffer untouched. See the
// note on strings at the top of this file.
LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData);

// Stores the bytes as given, under any type. An existing value keeps its name's spelling and its place in
// the enumeration order.
LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                       DWORD cbData);

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);

// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED otherwise, as for a protected key). An empty
// subkey deletes hKey's own key. Through HKEY_CLASSES_ROOT the key goes from both trees.
LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);

// Deletes the key with all its subkeys and values; a null or empty subkey empties hKey's key and keeps
// it. All or nothing: a protected key anywhere in the tree gives ERROR_ACCESS_DENIED and deletes nothing.
LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey);

// The subkey at dwIndex in the order Windows gives: names sorted without regard to case (compared in
// upper case). *lpcchName is the buffer size in WCHARs with the terminator on entry, the name's length
// without it on success; a short buffer gives ERROR_MORE_DATA. Past the end: ERROR_NO_MORE_ITEMS. Keys
// have no class and no write time kept: the class is empty and the time zero.
LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                      LPWSTR lpClass, LPDWORD lpcchClass, FILETIME* lpftLastWriteTime);

// The value at dwIndex in creation order, with RegQueryValueExW's rules for the data.
LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                      LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);

// Counts and longest lengths (names in WCHARs without terminator, data in bytes); every output optional.
LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                         LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                         LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                         LPDWORD lpcbSecurityDescriptor, FILETIME* lpftLastWriteTime);

// Closing a predefined key succeeds and does nothing.
LSTATUS RegCloseKey(HKEY hKey);
