// CLogInterface's feature map and formatting, the module's log object holder, and the process's log object.
#include "support/log/LogInterface.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <map>
#include <mutex>
#include <new>
#include <utility>

#include "platform/kernel32/clock.h"
#include "platform/text/format.h"
#include "platform/win32.h"
#include "support/utilities/ScopedLock.h"

namespace {

// Statics of the module: built before the module's entry code runs and destroyed at unload. A
// module object that traces in its destructor and lives in a static of its own builds them first
// (InitializeFeatureMap), so that they outlive it: log clients keep their level words' addresses.
// std::map nodes never move, so a level word's address stays stable.
std::map<std::u16string, LogLevelWord>& FeatureMap() {
    static std::map<std::u16string, LogLevelWord> map;
    return map;
}

std::vector<std::u16string>& FeatureNames() {
    static std::vector<std::u16string> names;
    return names;
}

// The feature-map lock exists exactly while at least one log object exists.
CRITICAL_SECTION* g_pFeatureLock = nullptr;
LONG g_lInstanceCount = 0;

// Guards the instance count and the lock's creation; log objects may be made on any thread.
// Constant-initialised, so it outlives every static that may still delete a log object.
constinit std::mutex g_instanceMutex;

constinit CLogInterfacePtr g_processLogObject;

// A withdrawal waits on the platform clock in slices of real time, so that a clock made faster or
// slower meanwhile is followed.
constexpr auto kWithdrawSlice = std::chrono::milliseconds(50);

} // namespace

CLogInterface::CLogInterface() {
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    if (g_lInstanceCount++ == 0) {
        g_pFeatureLock = new CRITICAL_SECTION;
        InitializeCriticalSection(g_pFeatureLock);
    }
}

CLogInterface::~CLogInterface() {
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    if (--g_lInstanceCount == 0) {
        DeleteCriticalSection(g_pFeatureLock);
        delete g_pFeatureLock;
        g_pFeatureLock = nullptr;
    }
}

LogLevelWord* CLogInterface::RegisterFeature(std::u16string feature) {
    return LookupFeature(std::move(feature));
}

LogLevelWord* CLogInterface::LookupFeature(std::u16string feature) {
    CScopedLock lock(g_pFeatureLock);
    auto& map = FeatureMap();
    auto found = map.find(feature);
    if (found != map.end()) {
        return &found->second;
    }
    FeatureNames().push_back(feature);
    auto inserted = map.try_emplace(std::move(feature), 0u);
    return &inserted.first->second;
}

std::vector<std::u16string> CLogInterface::GetFeatureNames() {
    CScopedLock lock(g_pFeatureLock);
    return FeatureNames();
}

std::u16string CLogInterface::Format(const WCHAR* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::u16string text;
    try {
        text = platform::FormatWideV(format, args);
    } catch (const std::bad_alloc&) {
        text.clear();
    }
    va_end(args);
    return text;
}

std::u16string CLogInterface::GetTimeStamp() {
    // One reading for both the seconds and the milliseconds, so a stamp is never a second off.
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return FormatLogTimeStamp(now);
}

std::u16string FormatLogTimeStamp(const SYSTEMTIME& time) {
    return platform::FormatWide(u"%04d-%02d-%02d %02d:%02d:%02d:%03d", time.wYear, time.wMonth, time.wDay,
                                time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
}

std::u16string CLogInterface::FormatBytes(const BYTE* bytes, LONG count) {
    std::u16string text;
    if (bytes == nullptr || count <= 0) {
        return text;
    }
    const LONG shown = count < 10 ? count : 10;
    for (LONG i = 0; i < shown; ++i) {
        const bool last = i == shown - 1;
        const WCHAR* form = !last ? u"0x%02X," : (count > 10 ? u"0x%02X (...)" : u"0x%02X");
        text += platform::FormatWide(form, static_cast<unsigned>(bytes[i]));
    }
    return text;
}

void InitializeFeatureMap() {
    FeatureMap();
    FeatureNames();
}

CLogObjectHold::CLogObjectHold(CLogObjectHold&& other) noexcept
    : m_pHolder(std::exchange(other.m_pHolder, nullptr)), m_pLog(std::exchange(other.m_pLog, nullptr)) {}

CLogObjectHold& CLogObjectHold::operator=(CLogObjectHold&& other) noexcept {
    if (this != &other) {
        Release();
        m_pHolder = std::exchange(other.m_pHolder, nullptr);
        m_pLog = std::exchange(other.m_pLog, nullptr);
    }
    return *this;
}

void CLogObjectHold::Release() {
    if (m_pHolder != nullptr) {
        m_pHolder->ReleaseHold();
    }
    m_pHolder = nullptr;
    m_pLog = nullptr;
}

struct CLogInterfacePtr::Waiter {
    std::condition_variable released;
    Waiter* pNext = nullptr;
};

CLogInterfacePtr::~CLogInterfacePtr() {
    std::lock_guard<std::mutex> guard(m_mutex);
    delete std::exchange(m_pLog, nullptr);
}

CLogInterface* CLogInterfacePtr::Get() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_pLog;
}

void CLogInterfacePtr::Set(CLogInterface* log) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_pLog = log;
}

CLogObjectHold CLogInterfacePtr::Hold() {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_pLog == nullptr) {
        return {};
    }
    ++m_lHolds;
    return CLogObjectHold(this, m_pLog);
}

void CLogInterfacePtr::ReleaseHold() {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (--m_lHolds != 0) {
        return;
    }
    for (Waiter* waiter = m_pWaiters; waiter != nullptr; waiter = waiter->pNext) {
        waiter->released.notify_all();
    }
}

bool CLogInterfacePtr::Withdraw(CLogInterface* log, DWORD dwTimeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (log != nullptr && m_pLog == log) {
        m_pLog = nullptr;
    }
    if (m_lHolds == 0) {
        return true;
    }
    Waiter self;
    self.pNext = m_pWaiters;
    m_pWaiters = &self;
    const ULONGLONG ullStart = GetTickCount64();
    while (m_lHolds != 0 && GetTickCount64() - ullStart < dwTimeoutMs) {
        const auto slice = std::chrono::nanoseconds(platform::RealNsFor(
            static_cast<std::int64_t>(dwTimeoutMs - (GetTickCount64() - ullStart)) * 1000000));
        self.released.wait_for(lock, std::min<std::chrono::nanoseconds>(slice, kWithdrawSlice));
    }
    for (Waiter** link = &m_pWaiters; *link != nullptr; link = &(*link)->pNext) {
        if (*link == &self) {
            *link = self.pNext;
            break;
        }
    }
    return m_lHolds == 0;
}

CLogInterfacePtr* GetProcessLogObject() {
    return &g_processLogObject;
}
