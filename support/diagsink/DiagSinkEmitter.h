// The emitter library a diagnostics sink hands its lines to, and the one folder such libraries
// are loaded from.
#pragma once

#include <shared_mutex>
#include <string>

#include "interfaces/OrvDiagConfig.h"
#include "platform/winapi/types.h"

// "C:\Program Files\Common Files\<maker>\Diagnostics\": the only folder emitters load from.
bool GetDiagEmitterFolder(std::u16string& strFolder);

// True for an absolute path naming a file directly inside the emitter folder. The configuration
// server is outside the system: a path it names elsewhere is not loaded into the process.
bool IsPermittedDiagEmitterPath(const std::u16string& strPath);

// The loaded emitter: its module and its Emit export. A line handed to Emit and an unload
// exclude each other, so Emit never runs in a library being unloaded.
class CDiagSinkEmitter {
public:
    CDiagSinkEmitter() = default;
    CDiagSinkEmitter(const CDiagSinkEmitter&) = delete;
    CDiagSinkEmitter& operator=(const CDiagSinkEmitter&) = delete;
    // The library stays loaded: a thread of the emitter may still run its code. The module keeps
    // one reference of each such library, which the next emitter to load it takes over.
    ~CDiagSinkEmitter();

    bool IsLoaded() const;

    // Loads the library at the path and keeps it when it exports Emit. False, with nothing
    // loaded, when the path is not permitted, the library does not load or it lacks Emit.
    bool Load(const std::u16string& strPath);

    // Drops the Emit entry and unloads the library; waits for lines being emitted.
    void Unload();

    // Hands one line to Emit with writable copies of the texts; nothing without an emitter.
    void Emit(const std::u16string& strCompany, LONG lClass, DWORD dwProcessId, DWORD dwThreadId,
              const WCHAR* pszTimeStamp, const std::u16string& strSource, const WCHAR* pszText) const;

private:
    mutable std::shared_mutex m_lock;
    HMODULE m_hModule = nullptr;
    OrvDiagEmitProc m_pfnEmit = nullptr;
};
