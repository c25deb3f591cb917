// The process log object interface, the per-module holder and the feature map shared by every log
// object of the module.
#pragma once

#include <atomic>
#include <mutex>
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

class CLogInterfacePtr;

// A counted hold on the log object a holder published: the object stays alive until the hold
// ends, even when it is withdrawn from the holder meanwhile. Held for one call, never across an
// operation of the caller's.
class CLogObjectHold {
public:
    CLogObjectHold() = default;
    CLogObjectHold(CLogObjectHold&& other) noexcept;
    CLogObjectHold& operator=(CLogObjectHold&& other) noexcept;
    ~CLogObjectHold() { Release(); }

    CLogObjectHold(const CLogObjectHold&) = delete;
    CLogObjectHold& operator=(const CLogObjectHold&) = delete;

    CLogInterface* Get() const { return m_pLog; }
    CLogInterface* operator->() const { return m_pLog; }
    explicit operator bool() const { return m_pLog != nullptr; }

private:
    friend class CLogInterfacePtr;
    CLogObjectHold(CLogInterfacePtr* pHolder, CLogInterface* pLog) : m_pHolder(pHolder), m_pLog(pLog) {}
    void Release();

    CLogInterfacePtr* m_pHolder = nullptr;
    CLogInterface* m_pLog = nullptr;
};

// The module's holder of its current log object. Logging objects keep the holder's address, so a
// log object published or withdrawn later is seen by all of them at once. A call through the log
// object fetches it with Hold(); whoever withdraws an object waits for the holds before deleting it.
class CLogInterfacePtr {
public:
    // Constant-initialised: a module's holder is usable by every static of the module.
    constexpr CLogInterfacePtr() = default;
    // At module unload a log object that is still published is deleted.
    ~CLogInterfacePtr();

    CLogInterfacePtr(const CLogInterfacePtr&) = delete;
    CLogInterfacePtr& operator=(const CLogInterfacePtr&) = delete;

    // The published object, for a test of whether one is published; a call through it takes a
    // hold instead.
    CLogInterface* Get() const;
    // Publishes an object (or, with null, withdraws what is published) without waiting.
    void Set(CLogInterface* log);
    explicit operator bool() const { return Get() != nullptr; }

    // The published object, held; an empty hold when nothing is published.
    CLogObjectHold Hold();

    // Withdraws the object if it is still the one published (another one stays), then waits, up
    // to the platform milliseconds given, until no hold is left on the holder. True when none is:
    // the withdrawn object may then be deleted.
    bool Withdraw(CLogInterface* log, DWORD dwTimeoutMs);

private:
    friend class CLogObjectHold;
    struct Waiter;

    void ReleaseHold();

    mutable std::mutex m_mutex;
    CLogInterface* m_pLog = nullptr;
    LONG m_lHolds = 0;
    // The threads inside Withdraw, each waiting on a condition of its own stack.
    Waiter* m_pWaiters = nullptr;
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

    // The published log object, held for one call; empty when there is no holder or nothing is
    // published.
    CLogObjectHold Hold() const {
        CLogInterfacePtr* holder = GetHolder();
        return holder != nullptr ? holder->Hold() : CLogObjectHold();
    }

private:
    std::atomic<CLogInterfacePtr*> m_pHolder{nullptr};
};

// The time-stamp text of one clock reading.
std::u16string FormatLogTimeStamp(const SYSTEMTIME& time);

// Builds the module's feature map and feature-name list if they are not built yet. A static made
// after this call is destroyed before them: code that stops, at unload, a thread that reads the
// map makes its unload guard after calling this.
void InitializeFeatureMap();

// The address of this module's holder.
CLogInterfacePtr* GetProcessLogObject();
