// A thread that looks at the configuration file every few platform milliseconds and calls back
// when its modification time, identity (a rewrite replaces the file) or bytes changed.
#pragma once

#include <functional>
#include <memory>

#include "platform/winapi/types.h"

class CConfigFileWatcher {
public:
    explicit CConfigFileWatcher(std::function<void()> onChange) : m_onChange(std::move(onChange)) {}
    ~CConfigFileWatcher() { Stop(); }
    CConfigFileWatcher(const CConfigFileWatcher&) = delete;
    CConfigFileWatcher& operator=(const CConfigFileWatcher&) = delete;

    bool Start();
    // Ends the thread; a call back in progress is waited for. A thread that does not end in time
    // is left with its own share of the watch, so it never uses a watcher that has gone.
    void Stop();

    // What the file looked like at one moment.
    struct Stamp;

private:
    // What the thread uses, owned by the watcher and the thread together.
    struct Watch {
        // Out of line, as the destructor: both need the whole Stamp.
        explicit Watch(std::function<void()> callback);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

        std::function<void()> onChange;
        HANDLE hStop = nullptr;
        // The file as Start found it: a write after Start is a change however late the thread
        // first looks.
        std::unique_ptr<Stamp> pBaseline;
    };

    static DWORD WINAPI ThreadProc(LPVOID lpParameter);
    static void Run(const Watch& watch);

    std::function<void()> m_onChange;
    std::shared_ptr<Watch> m_pWatch;
    HANDLE m_hThread = nullptr;
};
