// The process log object interface, the per-module holder and the feature map shared by every log
// object of the module.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/winapi/types.h"

enum LogEntryClass : DWORD {
    LogEntryError = 1,
    LogEntryWarn = 2,
    LogEntryInfo = 4,
};

// One feature's level word. Logging threads read it without a lock on every call; it is written
// whole, so a reader sees either the old or the new level.
using LogLevelWord = std::atomic<DWORD>;

class CLogInterface {
public:
    CLogInterface();
    virtual ~CLogInterface();

    CLogInterface(const CLogInterface&) = delete;
    CLogInterface& operator=(const CLogInterface&) = delete;

    // Writes one finished line; the texts are borrowed for the call only. Safe from any thread.
    virtual void LogEntry(LogEntryClass level, DWORD processId, DWORD threadId, const WCHAR* timeStamp,
                          const WCHAR* feature, const WCHAR* message) = 0;

    // The feature's level word (never null). A new feature starts at level 0.
    virtual LogLevelWord* RegisterFeature(std::u16string feature);

    // Finds or inserts the feature in the module's feature map. The address stays valid until the
    // module is unloaded.
    LogLevelWord* LookupFeature(std::u16string feature);

    // The feature names in the order they were first registered.
    std::vector<std::u16string> GetFeatureNames();

    // Wide printf-style formatting; an empty text when the buffer cannot be had.
    static std::u16string Format(const WCHAR* format, ...);

    // "YYYY-MM-DD hh:mm:ss:mmm" in local time, from a single clock reading.
    static std::u16string GetTimeStamp();

    // Up to ten bytes as "0xAB,0xCD", followed by " (...)" when the count is larger.
    static std::u16string FormatBytes(const BYTE* bytes, LONG count);
};

// The module's holder of its current log object. Logging objects keep the holder's address, so a
// log object published or withdrawn later is seen by all of them at once.
class CLogInterfacePtr {
public:
    CLogInterfacePtr() = default;
    // At module unload a log object that is still published is deleted.
    ~CLogInterfacePtr();

    CLogInterfacePtr(const CLogInterfacePtr&) = delete;
    CLogInterfacePtr& operator=(const CLogInterfacePtr&) = delete;

    CLogInterface* Get() const { return m_pLog.load(std::memory_order_acquire); }
    void Set(CLogInterface* log) { m_pLog.store(log, std::memory_order_release); }
    CLogInterface* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    std::atomic<CLogInterface*> m_pLog{nullptr};
};

// The member through which a logging object reaches its module's holder. It never owns the holder
// or the log object.
class CLogObjectRef {
public:
    CLogObjectRef() = default;
    explicit CLogObjectRef(CLogInterfacePtr* holder) : m_pHolder(holder) {}
    ~CLogObjectRef() { Reset(); }

    CLogObjectRef(const CLogObjectRef&) = delete;
    CLogObjectRef& operator=(const CLogObjectRef&) = delete;

    // A host may hand a new holder while other threads log: the pointer is swapped whole.
    void Set(CLogInterfacePtr* holder) { m_pHolder.store(holder, std::memory_order_release); }
    void Reset() { Set(nullptr); }
    CLogInterfacePtr* GetHolder() const { return m_pHolder.load(std::memory_order_acquire); }

    // The published log object, or null when there is no holder or nothing is published.
    CLogInterface* GetLog() const {
        CLogInterfacePtr* holder = GetHolder();
        return holder != nullptr ? holder->Get() : nullptr;
    }

private:
    std::atomic<CLogInterfacePtr*> m_pHolder{nullptr};
};

// The time-stamp text of one clock reading.
std::u16string FormatLogTimeStamp(const SYSTEMTIME& time);

// The address of this module's holder.
CLogInterfacePtr* GetProcessLogObject();
