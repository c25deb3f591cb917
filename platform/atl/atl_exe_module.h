// The class library's local-server module, as much of it as a service program uses: COM
// initialised on the constructing thread as a single-threaded apartment, the module's lock count
// (live objects and server locks), and the delayed shutdown that ends a plain local server once
// nothing has been locked for a while.
#pragma once

#include "platform/atl/shutdown_monitor.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/kernel32/process/threads.h"
#include "platform/ole32/apartment.h"
#include "platform/ole32/com_errors.h"
#include "platform/ole32/server_locks.h"

template <class T> class CAtlExeModuleT {
public:
    CAtlExeModuleT() {
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (SUCCEEDED(hr)) {
            m_bComInitialized = true;
        } else if (!(hr == RPC_E_CHANGED_MODE && GetModuleHandleW(u"Mscoree.dll") != nullptr)) {
            m_bModuleInitFailed = true;
        }
    }
    ~CAtlExeModuleT() {
        m_monitor.Stop();
        if (m_bComInitialized) {
            CoUninitialize();
        }
    }
    CAtlExeModuleT(const CAtlExeModuleT&) = delete;
    CAtlExeModuleT& operator=(const CAtlExeModuleT&) = delete;

    LONG Lock() {
        m_locks.Lock();
        return m_locks.Count();
    }
    LONG Unlock() {
        m_locks.Unlock();
        return m_locks.Count();
    }
    LONG GetLockCount() const { return m_locks.Count(); }
    // The count that the module's objects are made with.
    platform::ServerLocks* ObjectLocks() { return &m_locks; }

    // Starts the delayed shutdown for the thread that runs the message loop (the caller).
    bool StartMonitor() {
        m_dwMainThreadID = GetCurrentThreadId();
        return m_monitor.Start(&m_locks, m_dwMainThreadID, m_dwTimeOut, m_dwPause);
    }
    void StopMonitor() { m_monitor.Stop(); }

    bool m_bComInitialized = false;
    bool m_bModuleInitFailed = false;
    bool m_bDelayShutdown = true;
    DWORD m_dwTimeOut = 5000;
    DWORD m_dwPause = 1000;
    DWORD m_dwMainThreadID = 0;

private:
    platform::ServerLocks m_locks;
    platform::ShutdownMonitor m_monitor;
};
