// Local servers across real processes: the test server program (localserver/) is started by
// activation, called from this process and from client processes, and killed.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/prefix.h"
#include "platform/kernel32/process/processes.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/apartment.h"
#include "platform/ole32/class_factory.h"
#include "platform/ole32/local_server.h"
#include "platform/ole32/local_server_hook.h"
#include "platform/ole32/remote/channel_frame.h"
#include "platform/oleaut32/safearray.h"
#include "platform/oleaut32/variant.h"
#include "platform/text/unicode.h"
#include "platform/user32/messages.h"
#include "platform/winapi/guid.h"
#include "testing/com/ComTestSupport.h"
#include "testing/com/TestObjects.h"
#include "testing/com/localserver/LocalTestInterface.h"
#include "testing/platform/BlockedThread.h"
#include "testing/platform/FastClock.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/platform/RegistrySeed.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// A program of testing/com/localserver, as a Windows path in quotes.
std::u16string QuotedProgram(const char* name) {
    // The quotes keep a path that contains blanks together as one argument of a command line.
    return u"\"" +
           platform::ToWindowsPath((std::filesystem::path(KRN_COM_TEST_PROGRAM_DIR) / name).string()) + u"\"";
}

// Writes the command that activation will run. Calling it again replaces the command, so a test
// can switch to other server options after SetUp has registered the plain one.
void RegisterTestServer(const std::u16string& options = u"") {
    std::u16string command = QuotedProgram("comlocalsrv.exe");
    if (!options.empty()) {
        command += u" " + options;
    }
    testing_support::SeedString(HKEY_CLASSES_ROOT, com_tests::ClassKey(CLSID_TestLocal) + u"\\LocalServer32",
                                u"", command);
}

// Reads the process ids noted in the starts file, one for each server started. If the file does
// not exist, the loop ends at once and the list is empty, which tests use as proof that nothing
// was started.
std::vector<DWORD> StartedServers() {
    std::vector<DWORD> pids;
    std::ifstream file(platform::PrefixFile(local_tests::kStartsFile));
    DWORD pid = 0;
    while (file >> pid) {
        pids.push_back(pid);
    }
    return pids;
}

// Waits in real time, whatever the platform clock's speed; the exit code, or -1 on time-out.
long WaitForExit(HANDLE process, std::chrono::seconds limit = std::chrono::seconds(30)) {
    // Waits in slices of 20 ms and measures the limit with the steady clock, so a platform clock
    // that runs fast cannot shorten it.
    const auto giveUp = SteadyClock::now() + limit;
    while (WaitForSingleObject(process, 20) != WAIT_OBJECT_0) {
        if (SteadyClock::now() > giveUp) {
            return -1;
        }
    }
    DWORD code = 0;
    // A failed query gives -1 as well, so callers need to handle only one value for "no exit
    // code".
    return GetExitCodeProcess(process, &code) ? static_cast<long>(code) : -1;
}

void Kill(DWORD pid) {
    // Both rights are needed: PROCESS_TERMINATE to end the process and SYNCHRONIZE to wait for its
    // end.
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) {
        return; // ended already
    }
    TerminateProcess(process, 1);
    // TerminateProcess may return before the process is gone. Waiting here lets callers treat the
    // server as dead as soon as Kill returns.
    WaitForExit(process);
    CloseHandle(process);
}

// Returns the process handle, which the caller must close, or null when the program could not be
// started.
HANDLE StartClient(const std::u16string& arguments) {
    // Held in a local string because CreateProcessW takes a writable command line, so a literal or
    // a const string would not do.
    std::u16string commandLine = QuotedProgram("comlocalcli.exe") + u" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
        return nullptr;
    }
    // Only the process is waited for later, so the thread's handle is given back at once.
    CloseHandle(started.hThread);
    return started.hProcess;
}

// Polls in real time until the condition holds or the limit passes.
template <class Condition>
bool Eventually(Condition condition, std::chrono::seconds limit = std::chrono::seconds(10)) {
    return platform_tests::WaitUntil(condition, limit);
}

// Runs the calling thread's messages, as a server's main thread does, until the condition holds.
template <class Condition> bool DispatchUntil(Condition condition) {
    // Each poll empties the message queue before it tests the condition, so work that a message
    // triggers, such as a served call, is already visible to the test.
    return Eventually([&] {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        return condition();
    });
}

// The test class served by the test process itself: what the client's "hold" asks of it.
std::atomic<LONG> g_ownLive{0};

// Adds for the client like the test server does, and counts its live instances in the constructor
// and destructor. The count tells the test how many objects a client process is holding here.
class OwnTestLocal : public local_tests::TestLocalAdder, public platform::ComObjectRoot {
public:
    OwnTestLocal() { g_ownLive.fetch_add(1); }
    ~OwnTestLocal() override { g_ownLive.fetch_sub(1); }

    HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, LONG* sum) override {
        *sum = a + b;
        return S_OK;
    }

protected:
    // The cast to ITestLocal comes before the conversion to void*, because with several base
    // classes the address of that part may differ from the object's own.
    void* FindInterface(REFIID riid) override {
        return IsEqualIID(riid, IID_ITestLocal) ? static_cast<ITestLocal*>(this) : nullptr;
    }
};

// Gives each test an apartment and a registered server program, and afterwards ends every server
// that was started, so that no test finds one left running by another.
class LocalServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        RegisterTestServer();
    }

    void TearDown() override {
        // The ids must be read before the starts file is removed below. Removing it gives the next
        // test an empty list to begin with.
        for (DWORD pid : StartedServers()) {
            Kill(pid);
        }
        std::filesystem::remove(platform::PrefixFile(local_tests::kStartsFile));
        CoUninitialize();
    }

    // Returns the object, which the caller must release, or null on failure. The HRESULT is stored
    // only if asked for, so simple callers can check the pointer alone.
    static ITestLocal* Activate(HRESULT* result = nullptr) {
        ITestLocal* object = nullptr;
        const HRESULT hr = CoCreateInstance(CLSID_TestLocal, nullptr, CLSCTX_LOCAL_SERVER, IID_ITestLocal,
                                            reinterpret_cast<void**>(&object));
        if (result != nullptr) {
            *result = hr;
        }
        return object;
    }

    // Gathers in one record what the server says about a call: the thread it ran on, the server's
    // main thread and process, and who it takes the caller to be. A failing call marks the test as
    // failed but still returns.
    static TestLocation Where(ITestLocal* object) {
        TestLocation where{};
        EXPECT_EQ(object->WhereAmI(&where.threadId, &where.mainThreadId, &where.callerProcessId,
                                   &where.callerUserId, &where.serverProcessId),
                  S_OK);
        return where;
    }
};

// Goes from no server at all to a working proxy, then checks that a second activation shares the
// server and that the proxy keeps COM's identity rules.
TEST_F(LocalServerTest, ActivatesAServerThatIsNotRunningAndLearnsWhoCalls) {
    ASSERT_TRUE(StartedServers().empty());
    HRESULT hr = E_FAIL;
    ITestLocal* object = Activate(&hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(StartedServers().size(), 1u);

    const TestLocation where = Where(object);
    EXPECT_EQ(where.serverProcessId, StartedServers().front());
    // The server received the call over a connection, yet ran it on its main thread.
    EXPECT_EQ(where.threadId, where.mainThreadId);
    // The server's view of its caller must match this process's real ids as the operating system
    // gives them.
    EXPECT_EQ(where.callerProcessId, static_cast<DWORD>(::getpid()));
    EXPECT_EQ(where.callerUserId, static_cast<DWORD>(::getuid()));

    // A second activation finds the running server.
    ITestLocal* second = Activate(&hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(StartedServers().size(), 1u);
    second->Release();

    // Identity and interfaces: the proxy answers IUnknown itself and refuses what the object lacks.
    IUnknown* unknown = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    void* factory = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_IClassFactory, &factory), E_NOINTERFACE);
    EXPECT_EQ(factory, nullptr);
    ITestLocal* again = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_ITestLocal, reinterpret_cast<void**>(&again)), S_OK);
    // Going through IUnknown and back must give the same pointer, not a second proxy for the same
    // interface.
    EXPECT_EQ(again, object);
    again->Release();
    unknown->Release();
    // The result 0 shows that the references from the QueryInterface calls were all given back and
    // that the refused one left none behind.
    EXPECT_EQ(object->Release(), 0u);
}

// Sends each kind of argument through the proxy and back, with values chosen so that shortened,
// widened or lost data would change the result.
TEST_F(LocalServerTest, ArgumentsAndResultsCrossUnchanged) {
    ITestLocal* object = Activate();
    ASSERT_NE(object, nullptr);

    LONG sum = 0;
    EXPECT_EQ(object->Add(40, 2, &sum), S_OK);
    EXPECT_EQ(sum, 42);
    EXPECT_EQ(object->Add(1, 1, nullptr), E_POINTER) << "a null [out] pointer reaches the server as null";
    ULONGLONG wide = 0;
    // The first argument has only upper bits and the second only lower ones, so cutting either to
    // 32 bits or swapping halves on the way would spoil the 64 one bits expected.
    EXPECT_EQ(object->Wide(0xFFFFFFFF00000000ull, 0xFFFFFFFFu, &wide), S_OK);
    EXPECT_EQ(wide, 0xFFFFFFFFFFFFFFFFull);

    // Success codes other than S_OK must arrive as they are, as must failures. A proxy that
    // reduced results to success or failure would lose 1, 12 and 170.
    for (const LONG code : {LONG{0}, LONG{1}, LONG{12}, LONG{170}, static_cast<LONG>(E_FAIL),
                            static_cast<LONG>(E_ACCESSDENIED)}) {
        EXPECT_EQ(object->Answer(code), static_cast<HRESULT>(code)) << code;
    }

    // BSTR: null and empty stay apart, an odd byte length and embedded zeros survive.
    const char oddBytes[] = {'a', '\0', 'b'};
    BSTR texts[] = {nullptr, SysAllocString(u""), SysAllocString(u"<Result>\u00e9</Result>"),
                    SysAllocStringByteLen(oddBytes, 3)};
    for (BSTR text : texts) {
        BSTR copy = nullptr;
        ASSERT_EQ(object->EchoText(text, &copy), S_OK);
        // A null BSTR often counts as an empty string, but here the difference has to cross: null
        // must come back as null and the empty string as an allocated one.
        if (text == nullptr) {
            EXPECT_EQ(copy, nullptr);
        } else {
            ASSERT_NE(copy, nullptr);
            ASSERT_EQ(SysStringByteLen(copy), SysStringByteLen(text));
            EXPECT_EQ(std::memcmp(copy, text, SysStringByteLen(text)), 0);
        }
        // The echoed text is a new allocation that belongs to this caller, so both strings are
        // freed.
        SysFreeString(copy);
        SysFreeString(text);
    }

    // [in,out]: replaced in place, a null text stays null.
    LONGLONG number = 0x123456789A;
    BSTR text = SysAllocString(u"busy");
    // The call negates the number and adds "!" to the text. The number needs more than 32 bits,
    // and the text grows, so the BSTR in the variable afterwards is the one to free.
    ASSERT_EQ(object->Change(&number, &text), S_OK);
    EXPECT_EQ(number, -0x123456789A);
    EXPECT_EQ(std::u16string(text, SysStringLen(text)), u"busy!");
    SysFreeString(text);
    text = nullptr;
    // Here the number's pointer is null while the text's is not but holds a null string. The two
    // kinds of null must be kept apart.
    ASSERT_EQ(object->Change(nullptr, &text), S_OK);
    EXPECT_EQ(text, nullptr);

    // Byte arrays keep their bound and bytes; a null array stays null.
    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 1, 4);
    std::memcpy(bytes->pvData, "\x01\x02\x03\xFF", 4);
    SAFEARRAY* reversed = nullptr;
    ASSERT_EQ(object->Reverse(bytes, &reversed), S_OK);
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->rgsabound[0].lLbound, 1);
    ASSERT_EQ(reversed->rgsabound[0].cElements, 4u);
    EXPECT_EQ(std::memcmp(reversed->pvData, "\xFF\x03\x02\x01", 4), 0);
    SafeArrayDestroy(reversed);
    // The variable still holds the address of the array destroyed above, so finding null
    // afterwards proves that the call wrote the result.
    EXPECT_EQ(object->Reverse(nullptr, &reversed), S_FALSE);
    EXPECT_EQ(reversed, nullptr);
    SafeArrayDestroy(bytes);

    object->Release();
}

// Six kinds of VARIANT must come back with the same type and value. One holding an interface must
// be refused, with the result left empty.
TEST_F(LocalServerTest, VariantShapesCrossAndOthersAreRefused) {
    ITestLocal* object = Activate();
    ASSERT_NE(object, nullptr);
    struct Shape {
        const char* what;
        VARIANT value;
    };
    std::vector<Shape> shapes(6);
    for (Shape& shape : shapes) {
        VariantInit(&shape.value);
    }
    shapes[0].what = "VT_EMPTY";
    shapes[1].what = "VT_I4";
    shapes[1].value.vt = VT_I4;
    // The numbers are negative or have high bits set, so a wrong width or a lost sign would change
    // them.
    shapes[1].value.lVal = -7;
    shapes[2].what = "VT_UI4";
    shapes[2].value.vt = VT_UI4;
    shapes[2].value.ulVal = 0xFFFFFFF0u;
    shapes[3].what = "VT_I8";
    shapes[3].value.vt = VT_I8;
    shapes[3].value.llVal = -0x1122334455667788LL;
    shapes[4].what = "VT_BSTR";
    shapes[4].value.vt = VT_BSTR;
    shapes[4].value.bstrVal = SysAllocString(u"text");
    shapes[5].what = "VT_ARRAY | VT_UI1";
    shapes[5].value.vt = VT_ARRAY | VT_UI1;
    shapes[5].value.parray = SafeArrayCreateVector(VT_UI1, 0, 3);
    std::memcpy(shapes[5].value.parray->pvData, "xyz", 3);

    for (Shape& shape : shapes) {
        VARIANT copy;
        VariantInit(&copy);
        ASSERT_EQ(object->EchoVariant(&shape.value, &copy), S_OK) << shape.what;
        ASSERT_EQ(copy.vt, shape.value.vt) << shape.what;
        // Strings and arrays come back as copies at other addresses, so they are compared by
        // content. The remaining kinds are compared through the 64-bit member, which shares its
        // storage with the narrower ones.
        switch (copy.vt) {
        case VT_BSTR:
            EXPECT_EQ(std::u16string(copy.bstrVal, SysStringLen(copy.bstrVal)), u"text");
            break;
        case VT_ARRAY | VT_UI1:
            ASSERT_EQ(copy.parray->rgsabound[0].cElements, 3u);
            EXPECT_EQ(std::memcmp(copy.parray->pvData, "xyz", 3), 0);
            break;
        default:
            EXPECT_EQ(copy.llVal, shape.value.llVal) << shape.what;
        }
        // Frees the string or array inside both the copy and the original; each side owns its own.
        VariantClear(&copy);
        VariantClear(&shape.value);
    }

    // An interface in a VARIANT cannot travel: the call fails in the proxy, nothing runs.
    VARIANT unknown;
    VariantInit(&unknown);
    unknown.vt = VT_UNKNOWN;
    // Borrowed without AddRef, so this VARIANT must not be passed to VariantClear, which would
    // release a reference that was not taken.
    unknown.punkVal = object;
    VARIANT copy;
    VariantInit(&copy);
    EXPECT_TRUE(FAILED(object->EchoVariant(&unknown, &copy)));
    EXPECT_EQ(copy.vt, VT_EMPTY);
    EXPECT_EQ(object->EchoVariant(nullptr, &copy), E_POINTER);
    object->Release();
}

// Four callers at once, two client processes and two threads of this one, must all have their
// calls run on the server's single main thread.
TEST_F(LocalServerTest, CallsOfTwoClientProcessesRunOnTheServersMainThread) {
    ITestLocal* object = Activate();
    ASSERT_NE(object, nullptr);
    // Fetched once as the reference: the main thread id that each later call's thread is compared
    // with.
    const TestLocation first = Where(object);

    HANDLE clients[] = {StartClient(u"calls 200"), StartClient(u"calls 200")};
    ASSERT_NE(clients[0], nullptr);
    ASSERT_NE(clients[1], nullptr);
    // This process calls from two threads meanwhile: a proxy may be used by several at once.
    std::atomic<int> offThread{0};
    auto callMany = [&] {
        for (int i = 0; i < 200; ++i) {
            const TestLocation where = Where(object);
            // The counter is atomic because the helper and this thread both add to it. Mismatches
            // are counted, not asserted, so that one bad call does not end the loop.
            offThread += where.threadId != first.mainThreadId ? 1 : 0;
        }
    };
    std::thread helper(callMany);
    // The same 200 calls run here while the helper makes its own, giving 400 through one proxy.
    callMany();
    helper.join();
    EXPECT_EQ(offThread.load(), 0);
    for (HANDLE client : clients) {
        EXPECT_EQ(WaitForExit(client), 0) << "12: a call ran off the main thread; 13: wrong caller";
        CloseHandle(client);
    }
    // The clients' activations found the server that was already running, so there is still only
    // one start.
    EXPECT_EQ(StartedServers().size(), 1u);
    object->Release();
}

// One call waits inside the server while running its messages. A call from another process must
// get through on the same main thread and end the wait, or the two would block each other.
TEST_F(LocalServerTest, CallWaitingWithAMessageLoopLetsAnotherClientsCallRun) {
    ITestLocal* object = Activate();
    ASSERT_NE(object, nullptr);
    DWORD waitResult = 0xFFFFFFFF;
    HRESULT waitHr = E_FAIL;
    const auto start = SteadyClock::now();
    platform_tests::ThreadIdSlot waiterThread;
    std::thread waiter([&] {
        waiterThread.Publish();
        waitHr = object->WaitForSignal(60000, &waitResult);
    });
    // Once the wait has begun, another process's call must run while it lasts.
    EXPECT_TRUE(waiterThread.WaitUntilBlocked());
    HANDLE client = StartClient(u"signal");
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(WaitForExit(client), 0);
    CloseHandle(client);
    waiter.join();
    EXPECT_EQ(waitHr, S_OK);
    EXPECT_EQ(waitResult, WAIT_OBJECT_0);
    // The wait itself would give up after 60 seconds. Ending within 30 shows that the signal ended
    // it and not the time-out.
    EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(30));
    object->Release();
}

// A client that is killed cannot release anything itself. The server has to notice the lost
// connection and release that client's objects, and must do so on its main thread.
TEST_F(LocalServerTest, KilledClientsObjectsAreReleasedOnTheMainThread) {
    ITestLocal* object = Activate();
    ASSERT_NE(object, nullptr);
    auto stats = [object](LONG* live, LONG* offThread) { return object->Stats(live, offThread); };
    LONG live = 0;
    LONG offThread = 0;
    ASSERT_EQ(stats(&live, &offThread), S_OK);
    ASSERT_EQ(live, 1);

    const char readyFile[] = "comlocal-holding";
    HANDLE client = StartClient(u"hold comlocal-holding");
    ASSERT_NE(client, nullptr);
    // The file appears when the client holds its objects; counting before that would race with its
    // activations.
    ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(platform::PrefixFile(readyFile)); }));
    ASSERT_EQ(stats(&live, &offThread), S_OK);
    // This test's own object and the two held by the client.
    EXPECT_EQ(live, 3);

    TerminateProcess(client, 9);
    EXPECT_EQ(WaitForExit(client), 9);
    CloseHandle(client);
    // The server learns of the death a little later, so the count is polled until only this test's
    // object is left.
    EXPECT_TRUE(Eventually([&] { return stats(&live, &offThread) == S_OK && live == 1; }));
    EXPECT_EQ(offThread, 0);
    object->Release();
}

// Covers both moments at which a server can be lost, during a call and before one. Each must end
// with the same error, and the class must be usable again afterwards.
TEST_F(LocalServerTest, KilledServerGivesItsClientsRpcErrorsNotAHang) {
    ITestLocal* object = Activate();
    ASSERT_NE(object, nullptr);
    const DWORD serverPid = Where(object).serverProcessId;

    // One call is in flight when the server dies, the next one comes after.
    DWORD waitResult = 0;
    HRESULT inFlight = S_OK;
    platform_tests::ThreadIdSlot waiterThread;
    std::thread waiter([&] {
        waiterThread.Publish();
        // Without a time limit, only the end of the server can finish this call. A proxy that
        // missed the broken connection would hang in join below.
        inFlight = object->WaitForSignal(INFINITE, &waitResult);
    });
    EXPECT_TRUE(waiterThread.WaitUntilBlocked());
    Kill(serverPid);
    waiter.join();
    EXPECT_EQ(inFlight, HRESULT_RPC_S_SERVER_UNAVAILABLE);
    LONG sum = 0;
    EXPECT_EQ(object->Add(1, 2, &sum), HRESULT_RPC_S_SERVER_UNAVAILABLE);
    // The proxy's count is kept in this process, so the last Release works although the server is
    // gone.
    EXPECT_EQ(object->Release(), 0u);

    // The next activation starts a new server.
    ITestLocal* fresh = Activate();
    ASSERT_NE(fresh, nullptr);
    // A different process id, and two recorded starts below, show that activation did not settle
    // for the dead server's endpoint.
    EXPECT_NE(Where(fresh).serverProcessId, serverPid);
    EXPECT_EQ(StartedServers().size(), 2u);
    fresh->Release();
}

// Three client processes and two threads of this one activate the class while no server runs. All
// must succeed, and only one server may be started.
TEST_F(LocalServerTest, ConcurrentFirstActivationsStartOneServer) {
    // The slow option widens the gap between start and registration, the time in which a second
    // caller might start another server.
    RegisterTestServer(u"--slow");
    std::vector<HANDLE> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(StartClient(u"calls 1"));
        ASSERT_NE(clients.back(), nullptr);
    }
    std::atomic<int> failures{0};
    auto activate = [&] {
        ITestLocal* object = Activate();
        failures += object == nullptr ? 1 : 0;
        if (object != nullptr) {
            object->Release();
        }
    };
    std::thread other(activate);
    activate();
    other.join();
    for (HANDLE client : clients) {
        EXPECT_EQ(WaitForExit(client), 0);
        CloseHandle(client);
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(StartedServers().size(), 1u);
}

// A service starter that records the service it was asked for and fails as told.
std::u16string g_serviceAsked;
// Returns a Win32 error, which activation turns into an HRESULT: 1060 is 0x424 and gives
// 0x80070424. The saved name lets the test see what the registry lookup produced.
DWORD RefusingStarter(const char16_t* serviceName) {
    g_serviceAsked = serviceName;
    return 1060; // the service does not exist
}

// Checks each way a start can fail: no registration, no program, no service, a program that ends
// early, and one that runs but does not register.
TEST_F(LocalServerTest, ServersThatCannotBeStartedGiveTheirErrorsInTime) {
    constexpr CLSID kMissingProgram = {0x5A1E0D21, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    constexpr CLSID kUnregistered = {0x5A1E0D22, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
    constexpr CLSID kService = {0x5A1E0D23, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};
    testing_support::SeedString(HKEY_CLASSES_ROOT, com_tests::ClassKey(kMissingProgram) + u"\\LocalServer32",
                                u"", u"C:\\Program Files\\Com Test\\missing.exe");
    // The service is found in two steps: the class's AppID value names a key under AppID, and that
    // key's LocalService value names the service.
    testing_support::SeedString(HKEY_CLASSES_ROOT, com_tests::ClassKey(kService), u"AppID",
                                u"{5A1E0D24-0000-0000-0000-000000000004}");
    testing_support::SeedString(HKEY_CLASSES_ROOT, u"AppID\\{5A1E0D24-0000-0000-0000-000000000004}",
                                u"LocalService", u"ZH_0003_0");
    // A LocalServer32 beside the service is not used: the service decides.
    testing_support::SeedString(HKEY_CLASSES_ROOT, com_tests::ClassKey(kService) + u"\\LocalServer32", u"",
                                QuotedProgram("comlocalsrv.exe"));

    struct Case {
        const char* what;
        const CLSID* clsid;
        HRESULT expected;
    };
    const Case cases[] = {
        {"not registered", &kUnregistered, REGDB_E_CLASSNOTREG},
        {"program missing", &kMissingProgram, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {"service not installed", &kService, HRESULT_FROM_WIN32(1060)},
    };
    for (const Case& c : cases) {
        // Non-null at first, so that the null check proves the failed call cleared it.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(*c.clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object), c.expected)
            << c.what;
        EXPECT_EQ(object, nullptr) << c.what;
    }
    // With the starter installed, the same class now reaches it. The null returned is the previous
    // starter, so none had been set before.
    EXPECT_EQ(platform::SetLocalServiceStarter(&RefusingStarter), nullptr);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(kService, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object),
              HRESULT_FROM_WIN32(1060));
    EXPECT_EQ(g_serviceAsked, u"ZH_0003_0");
    platform::SetLocalServiceStarter(nullptr);
    // The service class also names the real test server in LocalServer32. An empty list proves
    // that activation did not fall back to it.
    EXPECT_TRUE(StartedServers().empty());

    // A server that ends without registering fails at once; one that never registers, once the
    // start time-out has passed on the platform clock.
    RegisterTestServer(u"--exit-at-once");
    EXPECT_EQ(Activate(), nullptr);
    HRESULT hr = S_OK;
    RegisterTestServer(u"--never-register");
    {
        // Makes the platform clock run faster while in scope, so the start time-out passes
        // quickly. The limit below is taken from the steady clock and so counts real seconds.
        platform_tests::FastClock fast(20);
        const auto start = SteadyClock::now();
        EXPECT_EQ(Activate(&hr), nullptr);
        EXPECT_EQ(hr, CO_E_SERVER_EXEC_FAILURE);
        EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(5));
    }
    // Both were started (the second may note its start only after the client gave up on it).
    EXPECT_TRUE(Eventually([] { return StartedServers().size() == 2; }));
}

// A class object of this process, published and withdrawn.
TEST_F(LocalServerTest, RegistrationAndRevocationInTheServingProcess) {
    // Nothing is seeded in the registry for this class, so it can be found only while it is
    // registered by this process.
    constexpr CLSID kOwnClass = {0x5A1E0D31, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    // Declared before the factory, which is given its address, and therefore still there when the
    // factory is released at the end.
    platform::ServerLocks locks;
    IClassFactory* factory = nullptr;
    ASSERT_EQ(platform::ClassFactory::Create(&platform::ComObject<com_tests::LocalCounter>::Create, &locks,
                                             IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    // Starts as 7 so that the zero expected after each refused call must have been written by it.
    DWORD cookie = 7;
    struct BadCall {
        const char* what;
        IUnknown* object;
        DWORD context;
        DWORD flags;
    };
    // Each entry breaks one rule and keeps the others: the object must exist, the context must
    // include a local server, and the class object must be for multiple use.
    const BadCall badCalls[] = {
        {"no object", nullptr, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE},
        {"not a local server", factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE},
        {"single use", factory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE},
    };
    for (const BadCall& call : badCalls) {
        EXPECT_EQ(CoRegisterClassObject(kOwnClass, call.object, call.context, call.flags, &cookie),
                  E_INVALIDARG)
            << call.what;
        EXPECT_EQ(cookie, 0u) << call.what;
    }
    // Without a place for the cookie the caller could not revoke the class again, so the call is
    // refused.
    EXPECT_EQ(CoRegisterClassObject(kOwnClass, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, nullptr),
              E_INVALIDARG);

    ASSERT_EQ(CoRegisterClassObject(kOwnClass, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    EXPECT_NE(cookie, 0u);
    // The serving process gets its own class object, not a proxy.
    IClassFactory* found = nullptr;
    ASSERT_EQ(CoGetClassObject(kOwnClass, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&found)),
              S_OK);
    EXPECT_EQ(found, factory);
    found->Release();

    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    // The cookie is used up by the first revocation, so the second finds no entry.
    EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
    void* none = nullptr;
    EXPECT_EQ(CoGetClassObject(kOwnClass, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory, &none),
              REGDB_E_CLASSNOTREG);
    // The result 0 shows that the registration and the lookup have both given back their
    // references to the factory.
    EXPECT_EQ(factory->Release(), 0u);
}

// A service stops serving in seconds: the connections of a client that still holds objects are
// closed, its objects released on the main thread, and nothing listens any more; the next
// registration serves again on an endpoint of its own.
TEST_F(LocalServerTest, StoppingTheEndpointEndsItsConnectionsAndServesAgainLater) {
    platform::ServerLocks locks;
    IClassFactory* factory = nullptr;
    ASSERT_EQ(platform::ClassFactory::Create(&platform::ComObject<OwnTestLocal>::Create, &locks,
                                             IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    // A client holds two objects of this process's until it is killed.
    auto startHolder = [&](const char* readyFile, DWORD* cookie) -> HANDLE {
        // Registers the class anew on each call, since both the revocation and the stop end the
        // earlier registration. The cookie goes out to the caller for the later revocation.
        if (CoRegisterClassObject(CLSID_TestLocal, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                  cookie) != S_OK) {
            return nullptr;
        }
        HANDLE holder = StartClient(u"hold " + platform::Utf8ToUtf16(readyFile));
        // The messages must run during this wait: the client's activations are served on this
        // thread, and a wait without dispatching would keep it from ever holding its objects.
        if (holder != nullptr &&
            !DispatchUntil([&] { return std::filesystem::exists(platform::PrefixFile(readyFile)); })) {
            ADD_FAILURE() << "the holder never held its objects";
        }
        // Returned even if the wait failed, so that the caller can still end the process and close
        // the handle.
        return holder;
    };
    DWORD cookie = 0;
    HANDLE stopped = startHolder("comlocal-holding-own", &cookie);
    ASSERT_NE(stopped, nullptr);
    // The objects that the client asked for live in this process, so the count can be read
    // directly.
    EXPECT_EQ(g_ownLive.load(), 2);

    // The endpoint is a socket file named after the process id, which makes its presence a sign
    // that this process is listening.
    const std::string endpoint = platform::EndpointFolder() + "/" + std::to_string(::getpid()) + ".sock";
    ASSERT_TRUE(std::filesystem::exists(endpoint));
    // Withdraws the class first, so that no new client can get it. The holder is still alive with
    // its objects, which leaves the stop below to end its connection.
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    const auto start = SteadyClock::now();
    platform::StopLocalServer();
    EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(g_ownLive.load(), 0) << "the holder's objects go with its connection, on this thread";
    EXPECT_FALSE(std::filesystem::exists(endpoint));
    platform::StopLocalServer(); // a second stop finds nothing to do

    // Serving again: a new endpoint, and a client that dies has its objects released as ever.
    HANDLE again = startHolder("comlocal-holding-again", &cookie);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(g_ownLive.load(), 2);
    TerminateProcess(again, 9);
    EXPECT_EQ(WaitForExit(again), 9);
    CloseHandle(again);
    // The release is carried out on this thread through its messages, so the condition can come
    // true only while they are dispatched.
    EXPECT_TRUE(DispatchUntil([] { return g_ownLive.load() == 0; }));
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    platform::StopLocalServer();

    // The first holder lost its connection but kept running, so it still has to be ended.
    TerminateProcess(stopped, 9);
    EXPECT_EQ(WaitForExit(stopped), 9);
    CloseHandle(stopped);
    // Neither the stopped connections nor the two registrations may leave a reference behind on
    // the factory.
    EXPECT_EQ(factory->Release(), 0u);
}

} // namespace
