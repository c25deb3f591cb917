// _OrvDiagSink: the log object of the deliverables that log through the diagnostics-configuration
// server. It asks the server for the level of every feature, loads the emitter library the server
// names and hands every line to its Emit export; on a change event it reloads levels and emitter.
#pragma once

#include <atomic>
#include <span>
#include <string>

#include "interfaces/OrvDiagConfig.h"
#include "platform/win32.h"
#include "support/diagsink/DiagSinkEmitter.h"
#include "support/log/LogInterface.h"

struct DiagSinkThreadState;

class _OrvDiagSink : public CLogInterface,
                     public platform::IDispEventSimpleImpl<1, _OrvDiagSink, &DIID__IOrvDiagConfigEvents> {
public:
    // Connects to the server; usable (publishable) only when HasServer(). The state is that of the
    // diagnostics thread that owns the sink; without one, change events are not followed.
    _OrvDiagSink(const WCHAR* pszCompany, const WCHAR* pszModule, DiagSinkThreadState* pState = nullptr);
    ~_OrvDiagSink() override;

    void LogEntry(LogEntryClass level, DWORD processId, DWORD threadId, const WCHAR* timeStamp,
                  const WCHAR* feature, const WCHAR* message) override;
    LogLevelWord* RegisterFeature(std::u16string feature) override;

    // Emitter and component levels from the server, under the sink lock.
    HRESULT LoadConfiguration(IOrvDiagConfig* pServer);

    // _IOrvDiagConfigEvents, dispatch identifier 1.
    HRESULT STDMETHODCALLTYPE OnConfigChanged();
    static std::span<const platform::DispEventEntry<_OrvDiagSink>> SinkMap();

    bool HasServer() const { return m_pServer != nullptr; }

    // The first half of the destruction, under the diagnostics lock: no further change event is
    // followed and the sink leaves the server's connection point.
    void Close();
    // Waits, up to the time given, until no call is inside the sink and the connection point
    // holds no reference to its event part; false when calls are still in flight.
    bool WaitUntilIdle(DWORD dwMilliseconds) const;

    // The event part's references are counted, so that an event being fired when the sink leaves
    // the connection point is waited for rather than run on a destroyed sink.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

private:
    class CCallGuard;

    void Connect();
    DWORD LevelFromServer(const std::u16string& strFeature);
    void UpdateEmitter(const std::u16string& strPath);

    IOrvDiagConfig* m_pServer = nullptr;
    CComGITPtr<IOrvDiagConfig> m_gitServer;
    std::u16string m_strCompany;
    CRITICAL_SECTION m_csSink;
    std::u16string m_strModule;
    std::u16string m_strEmitterPath;
    CDiagSinkEmitter m_emitter;

    DiagSinkThreadState* m_pState;
    std::atomic<bool> m_bClosing{false};
    // Calls inside the sink plus the event part's references.
    mutable std::atomic<LONG> m_lBusy{0};
};
