// A thread that looks at the configuration file every few platform milliseconds and calls back
// when its modification time, size or identity changed (a rewrite replaces the file).
#pragma once

#include <functional>

#include "platform/winapi/types.h"

class CConfigFileWatcher {
public:
    explicit CConfigFileWatcher(std::function<void()> onChange) : m_onChange(std::move(onChange)) {}
    ~CConfigFileWatcher() { Stop(); }
    CConfigFileWatcher(const CConfigFileWatcher&) = delete;
    CConfigFileWatcher& operator=(const CConfigFileWatcher&) = delete;

    bool Start();
    // Ends the thread; a call back in progress is waited for.
    void Stop();

private:
    static DWORD WINAPI ThreadProc(LPVOID lpParameter);
    void Run();

    std::function<void()> m_onChange;
    HANDLE m_hStop = nullptr;
    HANDLE m_hThread = nullptr;
};
