// comlocalsrv.exe: the local server of the tests. It notes its start, registers CLSID_TestLocal
// and serves it on its main thread while it dispatches messages, as a driver's service does.
//     --slow            registers only after a pause, to widen the window of concurrent starts
//     --never-register  never registers (and ends after a while)
//     --exit-at-once    ends without registering
// It ends when it has held no object for a while, or when the tests kill it.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/core/prefix.h"
#include "platform/ole32/apartment.h"
#include "platform/ole32/class_factory.h"
#include "platform/ole32/com_object.h"
#include "platform/ole32/local_server.h"
#include "platform/oleaut32/safearray.h"
#include "platform/oleaut32/variant.h"
#include "platform/win32.h"
#include "testing/com/localserver/LocalTestInterface.h"

namespace {

// Waits for the signal while the calls that arrive meanwhile run, as a lock wait of the service
// does; the whole time-out is given to each wait, which a test's generous time-outs allow.
DWORD WaitDispatchingCalls(HANDLE signal, DWORD timeoutMs) {
    for (;;) {
        const DWORD result = MsgWaitForMultipleObjects(1, &signal, FALSE, timeoutMs, QS_ALLINPUT);
        // With one handle, WAIT_OBJECT_0 is the signal and WAIT_OBJECT_0 + 1 means that messages
        // have arrived. Anything else, a time-out or a failure included, goes back to the caller
        // as it is.
        if (result != WAIT_OBJECT_0 + 1) {
            return result;
        }
        MSG message;
        // The queue is emptied before the next wait, because MsgWaitForMultipleObjects does not
        // wake for messages that were already there when an earlier call reported them. A Signal
        // call dispatched here sets the event, and the next wait then returns.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }
}

using SteadyClock = std::chrono::steady_clock;

// Counted from the last check that found a live object, or from the registration if there was none
// yet.
constexpr auto kIdleExit = std::chrono::seconds(20);

// Written once in main, before the class is registered; the objects compare their own thread with
// it.
DWORD g_mainThread = 0;
HANDLE g_signal = nullptr;
// Atomic because an object's last reference may be released on another thread, which is the case
// that the second counter records.
std::atomic<LONG> g_live{0};
std::atomic<LONG> g_destroyedOffMainThread{0};
platform::ServerLocks g_locks;

// The served object. It has no data of its own: the signal and the counters are global, so a
// Signal on one object ends a wait made through another. Its constructor and destructor keep
// g_live, which in turn keeps the process running.
class TestLocalObject : public ITestLocal, public platform::ComObjectRoot {
public:
    TestLocalObject() { g_live.fetch_add(1); }
    ~TestLocalObject() override {
        // Recorded before g_live goes down. Stats reads g_live first, so a test that sees 0 live
        // objects also sees the off-thread count of all those destroyed.
        if (GetCurrentThreadId() != g_mainThread) {
            g_destroyedOffMainThread.fetch_add(1);
        }
        g_live.fetch_sub(1);
    }

    HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, LONG* sum) override {
        if (sum == nullptr) {
            return E_POINTER;
        }
        *sum = a + b;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE WhereAmI(DWORD* threadId, DWORD* mainThreadId, DWORD* callerProcessId,
                                       DWORD* callerUserId, DWORD* serverProcessId) override {
        // The caller is asked for before any out parameter is written, so a failure leaves them
        // untouched.
        platform::ComCaller caller;
        if (!platform::GetComCaller(&caller)) {
            return E_UNEXPECTED;
        }
        *threadId = GetCurrentThreadId();
        *mainThreadId = g_mainThread;
        *callerProcessId = caller.processId;
        *callerUserId = caller.userId;
        *serverProcessId = GetCurrentProcessId();
        return S_OK;
    }

    // Copies by byte length, not up to a terminator, so embedded nulls and an odd number of bytes
    // survive.
    HRESULT STDMETHODCALLTYPE EchoText(BSTR text, BSTR* copy) override {
        *copy = text == nullptr
                    ? nullptr
                    : SysAllocStringByteLen(reinterpret_cast<LPCSTR>(text), SysStringByteLen(text));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE EchoVariant(VARIANT* value, VARIANT* copy) override {
        if (value == nullptr) {
            return E_POINTER;
        }
        // VariantCopy clears the destination first, so copy must already be an initialized
        // VARIANT.
        return VariantCopy(copy, value);
    }

    HRESULT STDMETHODCALLTYPE Change(LONGLONG* number, BSTR* text) override {
        if (number != nullptr) {
            *number = -*number;
        }
        if (text != nullptr && *text != nullptr) {
            // The text is copied out before its BSTR is freed. "ab" becomes a new three-character
            // string "ab!", which the caller then owns in place of the old one.
            std::u16string changed(*text, SysStringLen(*text));
            changed += u"!";
            SysFreeString(*text);
            *text = SysAllocStringLen(changed.data(), static_cast<UINT>(changed.size()));
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Answer(LONG result) override { return static_cast<HRESULT>(result); }

    // Runs inside a dispatched call on the main thread, so the nested loop is what lets another
    // client's Signal through meanwhile.
    HRESULT STDMETHODCALLTYPE WaitForSignal(DWORD timeoutMs, DWORD* waitResult) override {
        *waitResult = WaitDispatchingCalls(g_signal, timeoutMs);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Signal() override { return SetEvent(g_signal) ? S_OK : E_FAIL; }

    HRESULT STDMETHODCALLTYPE Stats(LONG* live, LONG* destroyedOffMainThread) override {
        *live = g_live.load();
        *destroyedOffMainThread = g_destroyedOffMainThread.load();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Reverse(SAFEARRAY* bytes, SAFEARRAY** reversed) override {
        if (bytes == nullptr) {
            *reversed = nullptr;
            return S_FALSE;
        }
        // Takes a one-dimensional array of bytes and keeps its lower bound: 1, 2, 3 starting at
        // index 1 becomes 3, 2, 1 starting at index 1.
        const ULONG count = bytes->rgsabound[0].cElements;
        *reversed = SafeArrayCreateVector(VT_UI1, bytes->rgsabound[0].lLbound, count);
        const auto* from = static_cast<const BYTE*>(bytes->pvData);
        auto* to = static_cast<BYTE*>((*reversed)->pvData);
        for (ULONG i = 0; i < count; ++i) {
            to[i] = from[count - 1 - i];
        }
        return S_OK;
    }

    // The small value is widened to 64 bits before the addition, so 0x100000000 plus 1 gives
    // 0x100000001.
    HRESULT STDMETHODCALLTYPE Wide(ULONGLONG value, ULONG small, ULONGLONG* sum) override {
        *sum = value + small;
        return S_OK;
    }

protected:
    // The cast to ITestLocal comes before the conversion to void*, because with several bases the
    // address of the object need not be that of the interface.
    void* FindInterface(REFIID riid) override {
        return IsEqualIID(riid, IID_ITestLocal) ? static_cast<ITestLocal*>(this) : nullptr;
    }
};

bool HasFlag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], flag) == 0) {
            return true;
        }
    }
    return false;
}

// Appends, so that each start adds a line and concurrent starts can be counted. A file that can't
// be opened is ignored.
void NoteStart() {
    const std::string line = std::to_string(::getpid()) + "\n";
    if (FILE* file = std::fopen(platform::PrefixFile(local_tests::kStartsFile).c_str(), "a")) {
        std::fputs(line.c_str(), file);
        std::fclose(file);
    }
}

} // namespace

// The start is noted before any flag is looked at, so runs that never register count as well. Each
// early end has its own exit code, from 3 to 7; 0 is the idle exit.
int main(int argc, char** argv) {
    NoteStart();
    if (HasFlag(argc, argv, "--exit-at-once")) {
        return 3;
    }
    if (HasFlag(argc, argv, "--never-register")) {
        std::this_thread::sleep_for(std::chrono::seconds(20));
        return 4;
    }
    if (HasFlag(argc, argv, "--slow")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // A single-threaded apartment gets its calls through this thread's messages, so the loop below
    // has to keep dispatching.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return 5;
    }
    // The thread id and the signal must be in place before CoRegisterClassObject, since calls can
    // arrive from then on.
    g_mainThread = GetCurrentThreadId();
    g_signal = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    IClassFactory* factory = nullptr;
    if (FAILED(platform::ClassFactory::Create(&platform::ComObject<TestLocalObject>::Create, &g_locks,
                                              IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
        return 6;
    }
    DWORD cookie = 0;
    // REGCLS_MULTIPLEUSE lets this one registration serve any number of activations.
    if (FAILED(CoRegisterClassObject(CLSID_TestLocal, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                     &cookie))) {
        return 7;
    }
    auto idleSince = SteadyClock::now();
    for (;;) {
        // Waits on no handle, only for messages, and for at most 100 ms, so that the idle check
        // below also runs when nothing arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                break;
            }
            DispatchMessageW(&message);
        }
        if (g_live.load() > 0) {
            idleSince = SteadyClock::now();
        } else if (SteadyClock::now() - idleSince > kIdleExit) {
            break;
        }
    }
    // The class is withdrawn before the factory is released, and both happen while COM is still
    // initialized.
    CoRevokeClassObject(cookie);
    factory->Release();
    CoUninitialize();
    return 0;
}
