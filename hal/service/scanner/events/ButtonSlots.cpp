// The button thread's registry switches and the named-event helpers of the scanner object.
#include <mutex>

#include "hal/service/scanner/CKRNHALScannerBase.h"
#include "hal/service/scanner/IHALScannerParent.h"
#include "hal/service/scanner/events/ButtonEventNames.h"

namespace {

constexpr WCHAR kMakerKey[] = u"Software\\Morvaleen\\";

// A REG_DWORD of the open key; false when it cannot be read as one.
bool ReadDword(HKEY hKey, const WCHAR* pszName, DWORD& dwValue) {
    DWORD dwType = 0;
    // Read into a local first, so the caller's value stays unchanged when the type or size is
    // wrong.
    DWORD dwRead = 0;
    DWORD cbSize = sizeof(dwRead);
    if (RegQueryValueExW(hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwRead), &cbSize) !=
            ERROR_SUCCESS ||
        dwType != REG_DWORD || cbSize != sizeof(dwRead)) {
        return false;
    }
    dwValue = dwRead;
    return true;
}

// HKLM "Software\Morvaleen\" + the sub key, 32-bit view, query access; null when it cannot be opened.
HKEY OpenMakerKey(const std::u16string& strSubKey) {
    HKEY hKey = nullptr;
    const std::u16string strPath = kMakerKey + strSubKey;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, strPath.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &hKey) !=
        ERROR_SUCCESS) {
        return nullptr;
    }
    return hKey;
}

// The system time in UTC milliseconds.
ULONGLONG GetUtcTimeMs() {
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    const ULONGLONG ull = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // FILETIME counts units of 100 nanoseconds, 10000 to the millisecond.
    return ull / 10000;
}

// The two process-wide time stamps of IsExtendedSleepDue.
std::mutex g_SleepStampLock;
// T0 marks the start of the current period and T1 the last time a check was found due. Both are 0
// until the first check and are shared by all scanner objects, hence the lock.
ULONGLONG g_ullSleepT0 = 0;
ULONGLONG g_ullSleepT1 = 0;

} // namespace

std::u16string CKRNHALScannerBase::FriendlyName() {
    return m_pParent != nullptr ? m_pParent->GetFriendlyName() : std::u16string();
}

// A missing key or value reads as 0, which disables nothing. CKRNHALScanner's button thread asks
// once at its start, so a changed setting takes effect with the next thread.
DWORD CKRNHALScannerBase::GetDisableButtons(const WCHAR* pszModelKey) {
    HKEY hKey = OpenMakerKey(pszModelKey != nullptr ? pszModelKey : u"");
    if (hKey == nullptr) {
        return 0;
    }
    DWORD dwValue = 0;
    if (!ReadDword(hKey, u"DisableButtons", dwValue)) {
        dwValue = 0;
    }
    RegCloseKey(hKey);
    return dwValue;
}

// Succeeds only when all three values are read, Min equals Max and the extended time is not 0.
// With ExtendedSleepTime 60 and Max and Min both 15 it gives 60 and true; with Min 5 it gives 0
// and false. dwMaximum may have been written even when the answer is false.
bool CKRNHALScannerBase::GetSleepTime(const WCHAR* pszModelKey, DWORD& dwExtended, DWORD& dwMaximum) {
    dwExtended = 0;
    HKEY hKey = OpenMakerKey(std::u16string(pszModelKey != nullptr ? pszModelKey : u"") + u"\\SleepTime");
    if (hKey == nullptr) {
        return false;
    }
    DWORD dwMinimum = 0;
    const bool bRead = ReadDword(hKey, u"ExtendedSleepTime", dwExtended) &&
                       ReadDword(hKey, u"Max", dwMaximum) && ReadDword(hKey, u"Min", dwMinimum);
    RegCloseKey(hKey);
    if (!bRead || dwMinimum != dwMaximum) {
        dwExtended = 0;
    }
    return dwExtended != 0;
}

bool CKRNHALScannerBase::IsExtendedSleepDue(const WCHAR* pszEventName, DWORD dwExtendedMinutes,
                                            DWORD dwMaximumMinutes) {
    const ULONGLONG a = dwExtendedMinutes;
    const ULONGLONG b = dwMaximumMinutes;
    // Also protects the arithmetic below: b is a divisor, and a - b is unsigned and would wrap.
    if (a == 0 || b == 0 || a < b) {
        return false;
    }
    HANDLE hEvent = OpenEventW(SYNCHRONIZE, FALSE, pszEventName);
    if (hEvent == nullptr) {
        return false;
    }
    // A timeout of 0 only asks for the current state, though on an auto-reset event a successful
    // wait also resets it.
    const bool bSignalled = WaitForSingleObject(hEvent, 0) == WAIT_OBJECT_0;
    CloseHandle(hEvent);
    const ULONGLONG ullNow = GetUtcTimeMs();
    std::lock_guard<std::mutex> guard(g_SleepStampLock);
    // The very first check starts the period and counts as due; a signalled event restarts it
    // without being due.
    if (g_ullSleepT0 == 0 || bSignalled) {
        const bool bFirst = g_ullSleepT0 == 0;
        g_ullSleepT0 = g_ullSleepT1 = ullNow;
        return bFirst;
    }
    // With 50 and 15 minutes the remainder 5 gives a period of 300000 ms. With 60 and 15 the
    // remainder is 0, so half of 15 minutes is used, 450000 ms; otherwise every later check would
    // be due.
    ULONGLONG ullPeriod = (a % b) * 60000;
    if (ullPeriod == 0) {
        ullPeriod = b * 60000 / 2;
    }
    // For 60 and 15 a check is due more than 450000 ms after the last one and less than 2925000 ms
    // after T0, that is 45 minutes plus half a period. Past that limit nothing is due until the
    // event is signalled again.
    if (ullNow - g_ullSleepT1 > ullPeriod && ullNow - g_ullSleepT0 < (a - b) * 60000 + ullPeriod / 2) {
        g_ullSleepT1 = ullNow;
        return true;
    }
    return false;
}

bool CKRNHALScannerBase::WaitNamedEvent(const WCHAR* pszEventName) {
    HANDLE hEvent = OpenEventW(SYNCHRONIZE, FALSE, pszEventName);
    if (hEvent != nullptr) {
        WaitForSingleObject(hEvent, 0);
        CloseHandle(hEvent);
    }
    return true;
}

bool CKRNHALScannerBase::SetNamedEvent(const WCHAR* pszEventName) {
    SetCreatedEvent(pszEventName);
    return true;
}
