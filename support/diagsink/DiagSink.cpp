// _OrvDiagSink: connecting to the configuration server, the feature levels it asks for, the emitter it loads,
// and the log entries it hands on.
#include "support/diagsink/DiagSink.h"

#include <utility>

#include "platform/comsupp/com_ptr.h"
#include "support/diagsink/DiagSinkState.h"
#include "support/utilities/ScopedLock.h"

// These define the smart pointers used below (IDispatchPtr and the like), which release what they
// hold when they go out of scope; the early returns rely on that.
_COM_SMARTPTR_TYPEDEF(IDispatch, IID_IDispatch);
_COM_SMARTPTR_TYPEDEF(IOrvDiagConfig, IID_IOrvDiagConfig);
_COM_SMARTPTR_TYPEDEF(IOrvDiagModuleConfig, IID_IOrvDiagModuleConfig);

namespace {

// A server that lists ever more components cannot keep a load going for ever.
constexpr LONG kMaxComponents = 4096;

// Takes the length from the BSTR itself, so embedded null characters survive; a null BSTR becomes
// an empty string.
std::u16string FromBstr(BSTR bstr) {
    return bstr != nullptr ? std::u16string(bstr, SysStringLen(bstr)) : std::u16string();
}

} // namespace

// Counts a call inside the sink for as long as it runs.
class _OrvDiagSink::CCallGuard {
public:
    // Uses the same counter as AddRef and Release, so WaitUntilIdle waits for running calls and
    // outstanding references alike.
    explicit CCallGuard(const _OrvDiagSink& sink) : m_sink(sink) { m_sink.m_lBusy.fetch_add(1); }
    ~CCallGuard() { m_sink.m_lBusy.fetch_sub(1); }
    CCallGuard(const CCallGuard&) = delete;
    CCallGuard& operator=(const CCallGuard&) = delete;

private:
    const _OrvDiagSink& m_sink;
};

// The critical section must exist before Connect, whose LoadConfiguration enters it. No exception
// may leave the body, because the destructor would then not run and the server and the critical
// section would leak.
_OrvDiagSink::_OrvDiagSink(const WCHAR* pszCompany, const WCHAR* pszModule, DiagSinkThreadState* pState)
    : m_strCompany(pszCompany != nullptr ? pszCompany : u""),
      m_strModule(pszModule != nullptr ? pszModule : u""), m_pState(pState) {
    InitializeCriticalSection(&m_csSink);
    try {
        Connect();
    } catch (...) {
        // The construction ends with the state reached.
    }
}

// Each step needs the one before it, and a failure ends the sequence with what was reached so far.
// The server is registered before the events are subscribed, because OnConfigChanged ignores an
// event while the cookie is 0.
void _OrvDiagSink::Connect() {
    if (FAILED(CoCreateInstance(CLSID_OrvDiagConfig, nullptr, CLSCTX_ALL, IID_IOrvDiagConfig,
                                reinterpret_cast<void**>(&m_pServer)))) {
        m_pServer = nullptr;
        return;
    }
    CComBSTR bstrCompany(m_strCompany);
    if (FAILED(m_pServer->put_Company(bstrCompany))) {
        return;
    }
    if (FAILED(m_gitServer.Attach(m_pServer))) {
        return;
    }
    if (FAILED(DispEventAdvise(m_pServer))) {
        return;
    }
    LoadConfiguration(m_pServer);
}

// Unsubscribes while m_pServer is still held, since the call needs it, and releases the server
// last. Nothing here waits for running calls, which may still use the lock and the emitter, so the
// owner has to see the sink idle first.
_OrvDiagSink::~_OrvDiagSink() {
    if (m_pServer != nullptr && m_dwEventCookie != platform::kDispEventNotAdvised) {
        DispEventUnadvise(m_pServer);
    }
    m_dwEventCookie = platform::kDispEventNotAdvised;
    m_gitServer.Revoke();
    DeleteCriticalSection(&m_csSink);
    if (m_pServer != nullptr) {
        m_pServer->Release();
        m_pServer = nullptr;
    }
}

// The flag is set before unsubscribing, so an event that still arrives meanwhile returns early
// from OnConfigChanged. Only that method looks at the flag; LogEntry and RegisterFeature go on
// working.
void _OrvDiagSink::Close() {
    m_bClosing.store(true);
    if (m_pServer != nullptr && m_dwEventCookie != platform::kDispEventNotAdvised) {
        DispEventUnadvise(m_pServer);
    }
}

// Polls the count every 5 ms. True only means that it was zero at that moment, since nothing here
// keeps new calls out; a limit of 0 checks once.
bool _OrvDiagSink::WaitUntilIdle(DWORD dwMilliseconds) const {
    const DWORD dwStart = GetTickCount();
    while (m_lBusy.load() != 0) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        if (GetTickCount() - dwStart >= dwMilliseconds) {
            return false;
        }
        Sleep(5);
    }
    return true;
}

HRESULT _OrvDiagSink::QueryInterface(REFIID riid, void** ppvObject) {
    const HRESULT hr = IDispEventSimpleImpl::QueryInterface(riid, ppvObject);
    if (SUCCEEDED(hr)) {
        AddRef();
    }
    return hr;
}

// References go into the busy count and do not govern lifetime: Release deletes nothing at zero,
// and the sink belongs to whoever created it. The atomic add returns the old value, hence the 1
// added to the result.
ULONG _OrvDiagSink::AddRef() {
    return static_cast<ULONG>(m_lBusy.fetch_add(1) + 1);
}

ULONG _OrvDiagSink::Release() {
    return static_cast<ULONG>(m_lBusy.fetch_sub(1) - 1);
}

// The emitter gets the source as module and feature joined by a dot, so module "Feed" and feature
// "Motor" give "Feed.Motor"; a null feature leaves "Feed.".
void _OrvDiagSink::LogEntry(LogEntryClass level, DWORD processId, DWORD threadId, const WCHAR* timeStamp,
                            const WCHAR* feature, const WCHAR* message) {
    CCallGuard guard(*this);
    try {
        const std::u16string strSource = m_strModule + u"." + (feature != nullptr ? feature : u"");
        m_emitter.Emit(m_strCompany, static_cast<LONG>(level), processId, threadId, timeStamp, strSource,
                       message);
    } catch (...) {
        // A line that cannot be copied is dropped.
    }
}

// Asks the server first, then stores the answer in the feature's word; a failure or an exception
// there gives level 0. The lookup has to come second because it moves the name away.
// LoadConfiguration stores later levels through the same lookup.
LogLevelWord* _OrvDiagSink::RegisterFeature(std::u16string feature) {
    CCallGuard guard(*this);
    DWORD dwLevel = 0;
    try {
        dwLevel = LevelFromServer(feature);
    } catch (...) {
        dwLevel = 0;
    }
    LogLevelWord* pWord = LookupFeature(std::move(feature));
    pWord->store(dwLevel);
    return pWord;
}

DWORD _OrvDiagSink::LevelFromServer(const std::u16string& strFeature) {
    // A cookie of 0 means that no server is registered, as when Connect failed early.
    if (m_gitServer.GetCookie() == 0) {
        return 0;
    }
    IOrvDiagConfigPtr server;
    if (FAILED(m_gitServer.CopyTo(&server)) || server == nullptr) {
        return 0;
    }
    CComBSTR bstrModule(m_strModule);
    CComBSTR bstrFeature(strFeature);
    LONG lLevel = 0;
    // The level call names only the feature, so the module has to be selected on the server before
    // it.
    if (FAILED(server->put_Module(bstrModule)) || FAILED(server->GetFeatureLevel(bstrFeature, &lLevel))) {
        return 0;
    }
    return static_cast<DWORD>(lLevel);
}

// Runs at connection and again on each change event that is followed, with m_csSink held so that
// two loads cannot mix. A failure part way undoes nothing: the emitter and the levels set before
// it stay in force.
HRESULT _OrvDiagSink::LoadConfiguration(IOrvDiagConfig* pServer) {
    if (pServer == nullptr) {
        return E_POINTER;
    }
    CScopedLock lock(&m_csSink);
    try {
        CComBSTR bstrModule(m_strModule);
        IDispatchPtr moduleDispatch;
        HRESULT hr = pServer->GetModuleConfig(bstrModule, &moduleDispatch);
        if (FAILED(hr)) {
            return hr;
        }
        if (moduleDispatch == nullptr) {
            return E_POINTER;
        }
        IOrvDiagModuleConfigPtr moduleConfig;
        hr =
            moduleDispatch->QueryInterface(IID_IOrvDiagModuleConfig, reinterpret_cast<void**>(&moduleConfig));
        if (FAILED(hr) || moduleConfig == nullptr) {
            return FAILED(hr) ? hr : E_NOINTERFACE;
        }

        CComBSTR bstrEmitter;
        hr = pServer->get_EmitterPath(&bstrEmitter);
        if (FAILED(hr)) {
            return hr;
        }
        UpdateEmitter(FromBstr(bstrEmitter));

        // Indexes start at 1 and the count is read anew on each pass, so a list that shrinks
        // during the load ends the loop early. With two components, passes 1 and 2 store levels
        // and pass 3 leaves the loop. Reaching the limit still returns S_OK, with the remaining
        // components not read.
        for (LONG lIndex = 1; lIndex <= kMaxComponents; ++lIndex) {
            LONG lCount = 0;
            hr = moduleConfig->get_ComponentCount(&lCount);
            if (FAILED(hr)) {
                return hr;
            }
            if (lIndex > lCount) {
                break;
            }
            CComBSTR bstrName;
            hr = moduleConfig->get_ComponentName(lIndex, &bstrName);
            if (FAILED(hr)) {
                return hr;
            }
            hr = pServer->put_Module(bstrModule);
            if (FAILED(hr)) {
                return hr;
            }
            LONG lLevel = 0;
            hr = pServer->GetComponentLevel(bstrName, &lLevel);
            if (FAILED(hr)) {
                return hr;
            }
            // Only listed components are written; a feature missing from the list keeps its level.
            LookupFeature(FromBstr(bstrName))->store(static_cast<DWORD>(lLevel));
        }
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

void _OrvDiagSink::UpdateEmitter(const std::u16string& strPath) {
    // The same library stays; a path that failed before is tried again, also when the server
    // has gone back to the path of the library that was loaded last.
    if (strPath == m_strEmitterPath && m_emitter.IsLoaded()) {
        return;
    }
    // The old library goes before the new one is tried, so an empty or failing path leaves no
    // emitter loaded. m_strEmitterPath then still names the old library, which is why the test
    // above also asks IsLoaded.
    m_emitter.Unload();
    if (strPath.empty()) {
        return;
    }
    if (m_emitter.Load(strPath)) {
        m_strEmitterPath = strPath;
    }
}

// Reloads the configuration when the server reports a change. It returns 0 in every case, so the
// server never learns of a failure.
HRESULT _OrvDiagSink::OnConfigChanged() {
    CCallGuard guard(*this);
    DiagSinkThreadState* pState = m_pState;
    if (pState == nullptr || m_bClosing.load() || !pState->HasStopEventAndThread()) {
        return 0;
    }
    try {
        CScopedLock lock(&pState->csDiag);
        // Checked again because Close may have run, or the thread state changed, while this call
        // waited for the lock. The order is csDiag first, then m_csSink inside LoadConfiguration;
        // taking them the other way round elsewhere could deadlock.
        if (m_bClosing.load() || !pState->HasStopEventAndThread() || m_gitServer.GetCookie() == 0) {
            return 0;
        }
        IOrvDiagConfigPtr server;
        if (SUCCEEDED(m_gitServer.CopyTo(&server)) && server != nullptr) {
            LoadConfiguration(server);
        }
    } catch (...) {
        // A change that cannot be followed leaves the levels as they were.
    }
    return 0;
}

std::span<const platform::DispEventEntry<_OrvDiagSink>> _OrvDiagSink::SinkMap() {
    // Static, because the returned span only points at the table and would dangle if it were a
    // local.
    static const platform::DispEventEntry<_OrvDiagSink> entries[] = {
        {1, &DIID__IOrvDiagConfigEvents, DISPID_OrvDiagConfigChanged, &_OrvDiagSink::OnConfigChanged}};
    return entries;
}
