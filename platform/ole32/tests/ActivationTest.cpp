// In-process activation through the registry: the module named by InprocServer32 is loaded,
// entered through DllGetClassObject and unloaded once DllCanUnloadNow allows it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ole32/guid_strings.h"
#include "platform/ole32/local_server_hook.h"
#include "testing/com/ComServerFixture.h"
#include "testing/platform/RegistrySeed.h"

namespace {

using com_tests::ComServerTest;
using com_tests::ModuleEvents;
using com_tests::ServerLocks;

using ActivationTest = ComServerTest;

// Follows one object through its life: the server's lock count is 1 while the object exists and 0
// after its Release, and the module's event text gains "detach;" only after the
// CoFreeUnusedLibraries call that comes later.
TEST_F(ActivationTest, CreatesTheRegisteredClassAndUnloadsItsModuleOnceUnused) {
    ITestCounter* counter = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                               reinterpret_cast<void**>(&counter)),
              S_OK);
    LONG value = 0;
    EXPECT_EQ(counter->Increment(&value), S_OK);
    EXPECT_EQ(value, 1);
    // The class factory that CoCreateInstance went through has left no count behind, so the 1
    // stands for the object alone.
    EXPECT_EQ(ServerLocks(), 1);

    // A live object keeps its module.
    CoFreeUnusedLibraries();
    EXPECT_EQ(ModuleEvents(u"COMTESTSRV_EVENTS"), u"attach;");

    counter->Release();
    EXPECT_EQ(ServerLocks(), 0);
    // The last Release only makes the module free to go; this call is what asks for the unloading,
    // so the events are read after it.
    CoFreeUnusedLibraries();
    EXPECT_EQ(ModuleEvents(u"COMTESTSRV_EVENTS"), u"attach;detach;");
}

// Two objects come from one load: the event text holds a single "attach;" although two requests
// were made, and "detach;" appears only when both objects have been released.
TEST_F(ActivationTest, OneModuleLoadServesEveryRequestUntilUnloaded) {
    ITestCounter* first = nullptr;
    ITestCounter* second = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_ITestCounter,
                               reinterpret_cast<void**>(&first)),
              S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_ITestCounter,
                               reinterpret_cast<void**>(&second)),
              S_OK);
    // Sharing the module must not mean sharing the object: each request gets an instance of its
    // own.
    EXPECT_NE(first, second);
    first->Release();
    CoFreeUnusedLibraries();
    // The second object is still alive, so the module must stay; unloading it here would leave
    // that object's virtual functions pointing at unmapped code.
    EXPECT_EQ(ModuleEvents(u"COMTESTSRV_EVENTS"), u"attach;");
    second->Release();
    CoFreeUnusedLibraries();
    EXPECT_EQ(ModuleEvents(u"COMTESTSRV_EVENTS"), u"attach;detach;");
}

// LockServer(TRUE) must hold the module when neither an object nor a factory is left. The lock is
// then undone through a factory fetched by a second request, which shows that the count belongs to
// the module and not to the factory that raised it.
TEST_F(ActivationTest, ServerLockKeepsTheModuleWithoutObjects) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_TestCounter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    CoFreeUnusedLibraries();
    // Read after the factory was released and an unload was tried: the remaining 1 is the explicit
    // lock.
    EXPECT_EQ(ServerLocks(), 1);

    ASSERT_EQ(CoGetClassObject(CLSID_TestCounter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    // Balances the LockServer(TRUE) above. The factory's own reference still has to go before the
    // unload below can succeed.
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory->Release();
    CoFreeUnusedLibraries();
    EXPECT_EQ(ModuleEvents(u"COMTESTSRV_EVENTS"), u"attach;detach;");
}

// The registered server is a bare file name, so activation cannot open it as a path and has to
// rely on the module search, which covers the System32 folder where the copy is put.
TEST_F(ActivationTest, FindsABareModuleNameAsTheLoaderDoes) {
    ASSERT_TRUE(com_tests::InstallModule("comtestsrv.dll", u"C:\\Windows\\System32\\comtestbare.dll"));
    // Repoints the counter class to the copy, replacing a full path with the name alone. The copy
    // has a file name of its own, so the check below can tell which module served the request.
    testing_support::SeedString(HKEY_CLASSES_ROOT,
                                com_tests::ClassKey(CLSID_TestCounter) + u"\\InprocServer32", u"",
                                u"comtestbare.dll");
    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    // Asked while the object is still held, so the module cannot have been unloaded in the
    // meantime.
    EXPECT_NE(GetModuleHandleW(u"comtestbare.dll"), nullptr);
    object->Release();
}

// Every failing activation must give the HRESULT for its own cause and leave the caller's pointer
// null. The registrations are seeded first, and then a table of cases runs through one loop.
TEST_F(ActivationTest, AnswersWindowsErrorsForWhatCannotBeCreated) {
    // Each broken registration has a class id of its own, so no seeded key influences another
    // case. kUnregistered is given no key at all.
    constexpr CLSID kMissingModule = {0x5A1E0C21, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    constexpr CLSID kNoEntry = {0x5A1E0C22, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
    constexpr CLSID kNoInproc = {0x5A1E0C23, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};
    constexpr CLSID kBadValue = {0x5A1E0C24, 0, 0, {0, 0, 0, 0, 0, 0, 0, 4}};
    constexpr CLSID kUnregistered = {0x5A1E0C25, 0, 0, {0, 0, 0, 0, 0, 0, 0, 5}};
    // This module really is installed, so that loading succeeds and the failure comes from the
    // entry point it lacks. The missing.dll named below is only registered, so there the load
    // itself fails.
    ASSERT_TRUE(com_tests::InstallModule("comnoentry.dll", u"C:\\Program Files\\Com Test\\comnoentry.dll"));
    testing_support::SeedString(HKEY_CLASSES_ROOT, com_tests::ClassKey(kMissingModule) + u"\\InprocServer32",
                                u"", u"C:\\Program Files\\Com Test\\missing.dll");
    testing_support::SeedString(HKEY_CLASSES_ROOT, com_tests::ClassKey(kNoEntry) + u"\\InprocServer32", u"",
                                u"C:\\Program Files\\Com Test\\comnoentry.dll");
    testing_support::SeedString(HKEY_CLASSES_ROOT, com_tests::ClassKey(kNoInproc) + u"\\LocalServer32", u"",
                                u"C:\\Program Files\\Com Test\\server.exe");
    // The server value is stored as a DWORD where a string is expected, so the key is found but
    // its content cannot be used.
    testing_support::SeedDword(HKEY_CLASSES_ROOT, com_tests::ClassKey(kBadValue) + u"\\InprocServer32", u"",
                               7);

    struct Case {
        const char* what;
        const CLSID* clsid;
        DWORD context;
        const IID* iid;
        HRESULT expected;
    };
    // REGDB_E_CLASSNOTREG means that no usable registration was found for the requested context,
    // while CLASS_E_CLASSNOTAVAILABLE comes from a module that was loaded and then refused the
    // class. A loader error is wrapped: ERROR_MOD_NOT_FOUND is 126, or 0x7E, and becomes
    // 0x8007007E.
    const Case cases[] = {
        {"not registered", &kUnregistered, CLSCTX_ALL, &IID_IUnknown, REGDB_E_CLASSNOTREG},
        {"module does not serve the class", &CLSID_TestUnserved, CLSCTX_INPROC_SERVER, &IID_IUnknown,
         CLASS_E_CLASSNOTAVAILABLE},
        {"module file missing", &kMissingModule, CLSCTX_INPROC_SERVER, &IID_IUnknown,
         HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
        {"module without DllGetClassObject", &kNoEntry, CLSCTX_INPROC_SERVER, &IID_IUnknown, CO_E_ERRORINDLL},
        {"only a local server, asked in-process", &kNoInproc, CLSCTX_INPROC_SERVER, &IID_IUnknown,
         REGDB_E_CLASSNOTREG},
        {"server path not a string", &kBadValue, CLSCTX_INPROC_SERVER, &IID_IUnknown, REGDB_E_READREGDB},
        {"in-process class asked as a local server", &CLSID_TestCounter, CLSCTX_LOCAL_SERVER, &IID_IUnknown,
         REGDB_E_CLASSNOTREG},
        {"interface the object lacks", &CLSID_TestCounter, CLSCTX_INPROC_SERVER, &IID_IClassFactory,
         E_NOINTERFACE},
        {"no server kind in the context", &CLSID_TestCounter, 0, &IID_IUnknown, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        // Starts as a non-null value so that the null check below proves the failing call cleared
        // it.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(*c.clsid, nullptr, c.context, *c.iid, &object), c.expected) << c.what;
        EXPECT_EQ(object, nullptr) << c.what;
    }
    // Kept out of the table because the loop passes a real result pointer each time; here there is
    // nowhere to put the object.
    EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
}

// An outer object that aggregates the counter: it hands out the counter's interface as its own.
class Outer final : public IUnknown {
public:
    // Answers IUnknown with this object, which makes it the identity of the whole aggregate, and
    // passes every other interface id to the inner object.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        // inner must be set before this is reached. No AddRef is made here, because an aggregated
        // object's interface counts its reference on the outer object by itself.
        return inner->QueryInterface(riid, ppv);
    }
    // The count is a plain number and reaching zero destroys nothing: the object lives on the
    // test's stack and is used by one thread.
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }

    // The inner object's own IUnknown, the one pointer that does not delegate to this object. It
    // holds a reference that the test releases by hand, since Outer has no destructor that would.
    IUnknown* inner = nullptr;
    // Starts at 1 for the test that owns the object, so a balanced run ends at 1 and not at 0.
    ULONG references = 1;
};

// Checks the aggregation rules from the outside: which interface may be asked for at creation,
// whose count moves, and which pointer is the identity.
TEST_F(ActivationTest, AggregatedObjectDelegatesIdentityAndReferencesToItsOuterObject) {
    Outer outer;
    void* refused = nullptr;
    // With an outer object only IID_IUnknown may be requested, because the outer object needs the
    // inner pointer that does not delegate. Any other interface is refused.
    EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, &outer, CLSCTX_INPROC_SERVER, IID_ITestCounter, &refused),
              CLASS_E_NOAGGREGATION);
    ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&outer.inner)),
              S_OK);
    // Creation must leave no reference on the outer object: inner and outer would otherwise keep
    // each other alive for good.
    EXPECT_EQ(outer.references, 1u);

    ITestCounter* counter = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_ITestCounter, reinterpret_cast<void**>(&counter)), S_OK);
    // The interface came from the inner object, yet its reference was counted on the outer one,
    // taking it from 1 to 2.
    EXPECT_EQ(outer.references, 2u);
    IUnknown* identity = nullptr;
    // Asking the counter for IUnknown leads back to the outer object and raises its count to 3.
    // The two releases below bring it down through 2 to 1.
    ASSERT_EQ(counter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, &outer);
    identity->Release();
    counter->Release();
    EXPECT_EQ(outer.references, 1u);

    // The inner object's own count is separate from the outer one. It falls to 0 here, which
    // destroys the counter and gives up its server lock.
    EXPECT_EQ(outer.inner->Release(), 0u);
    EXPECT_EQ(ServerLocks(), 0);
}

// A local-server activator that records what it was asked.
std::vector<CLSID> g_localRequests;
// Notes the class, insists that a class factory was requested, since creation goes through the
// class object, and fails with a code that the test can recognise in the result of
// CoCreateInstance.
HRESULT RecordingActivator(REFCLSID rclsid, REFIID riid, void** ppv) {
    g_localRequests.push_back(rclsid);
    EXPECT_TRUE(IsEqualIID(riid, IID_IClassFactory));
    *ppv = nullptr;
    return CO_E_SERVER_EXEC_FAILURE;
}

// Of three creations with the recorder installed, the two for the class that has only a local
// server must reach it, and the one for the in-process class must not. That is why two entries are
// expected at the end.
TEST_F(ActivationTest, LocalServerRequestsGoToTheInstalledActivatorAndInProcessComesFirst) {
    constexpr CLSID kLocalOnly = {0x5A1E0C26, 0, 0, {0, 0, 0, 0, 0, 0, 0, 6}};
    testing_support::SeedString(HKEY_CLASSES_ROOT, com_tests::ClassKey(kLocalOnly) + u"\\LocalServer32", u"",
                                u"C:\\Program Files\\Com Test\\server.exe");
    void* object = nullptr;
    // Without an installed activator the platform's own tries to start the missing program.
    ASSERT_EQ(platform::GetLocalServerActivator(), nullptr);
    EXPECT_EQ(CoCreateInstance(kLocalOnly, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

    g_localRequests.clear();
    // The setter returns the activator it replaces: null now, and the recorder when it is taken
    // out below. Leaving it installed would let it answer local requests of tests that run later
    // in this process.
    EXPECT_EQ(platform::SetLocalServerActivator(&RecordingActivator), nullptr);
    EXPECT_EQ(CoCreateInstance(kLocalOnly, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object),
              CO_E_SERVER_EXEC_FAILURE);
    // CLSCTX_ALL permits both kinds of server. This class has no InprocServer32 key, so the
    // request moves on to the local activator.
    EXPECT_EQ(CoCreateInstance(kLocalOnly, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
              CO_E_SERVER_EXEC_FAILURE);
    // A class registered in-process is made in-process even when a local server could serve it.
    ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_IUnknown, &object), S_OK);
    static_cast<IUnknown*>(object)->Release();
    EXPECT_EQ(platform::SetLocalServerActivator(nullptr), &RecordingActivator);

    ASSERT_EQ(g_localRequests.size(), 2u);
    EXPECT_EQ(g_localRequests[0], kLocalOnly);
    EXPECT_EQ(g_localRequests[1], kLocalOnly);
}

// Three threads create, use and release objects while two others keep asking for unused modules to
// be unloaded. A module dropped between finding its factory and counting the new object would
// crash a creator or make it fail.
TEST_F(ActivationTest, UnloadingWhileOtherThreadsCreateNeverPullsCodeFromUnderThem) {
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::vector<HANDLE> threads;
    struct Worker {
        std::atomic<bool>* stop;
        std::atomic<int>* failures;
        bool freeing;
    };
    Worker creator{&stop, &failures, false};
    Worker freer{&stop, &failures, true};
    // One function serves both roles and picks by the freeing flag. The lambda captures nothing,
    // as a thread start routine must, so everything it needs arrives through the Worker pointer.
    const auto run = [](LPVOID parameter) -> DWORD {
        auto* worker = static_cast<Worker*>(parameter);
        for (int round = 0; round < 300 && !worker->stop->load(); ++round) {
            if (worker->freeing) {
                CoFreeUnusedLibraries();
                continue;
            }
            ITestCounter* counter = nullptr;
            LONG value = 0;
            // The order of the conditions matters: Increment runs only once creation has succeeded
            // and counter is set. A new object's first increment gives 1, so another value means
            // that the object was not fresh.
            if (FAILED(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                                        reinterpret_cast<void**>(&counter))) ||
                FAILED(counter->Increment(&value)) || value != 1) {
                worker->failures->fetch_add(1);
            }
            // Kept apart from the failure check so that an object whose Increment went wrong is
            // released too.
            if (counter != nullptr) {
                counter->Release();
            }
        }
        return 0;
    };
    // Five threads share two Worker records, whose plain fields are only read. That makes up to
    // 900 creations (3 x 300) against up to 600 unload requests (2 x 300).
    for (Worker* worker : {&creator, &creator, &creator, &freer, &freer}) {
        threads.push_back(CreateThread(nullptr, 0, run, worker, 0, nullptr));
    }
    // One limit of 60 seconds covers all five threads together. Waiting in slices of 100 ms lets
    // the loop look at the limit between waits.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (HANDLE thread : threads) {
        while (WaitForSingleObject(thread, 100) != WAIT_OBJECT_0) {
            // The workers use this frame: they must not outlive it.
            if (std::chrono::steady_clock::now() > giveUp) {
                std::abort();
            }
        }
        CloseHandle(thread);
    }
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
