// The installed HAL service across real processes: this process is its client, the simulator
// program serves the scanner, and the service runs as the prefix's service manager starts it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hal/service/tests/ServiceProcessFixture.h"
#include "platform/core/prefix.h"
#include "platform/oleaut32/safearray.h"
#include "testing/platform/FastClock.h"
#include "testing/platform/RealTimeWait.h"

namespace {

using service_process::Answer;
using service_process::Apartment;
using service_process::Control;
using service_process::CopyProcesses;
using service_process::CreateHAL;
using service_process::kEndLimit;
using service_process::Lock;
using service_process::LockWaitingClient;
using service_process::Unlock;
using service_process::UnlockAndClose;
using ServiceProcessTest = service_process::ServiceProcessFixture;

// Serve(false) plugs the simulator without --power-event and installs the service but does not
// wait for it to run. CreateHAL's activation is what brings it up, so the state is queried after
// that call and not before.
TEST_F(ServiceProcessTest, AClientStartsTheServiceAndDrivesTheScanner) {
    ASSERT_NO_FATAL_FAILURE(Serve(false));
    Apartment apartment;
    ASSERT_TRUE(apartment.Ok());
    IKRNHAL* pHAL = CreateHAL();
    ASSERT_NE(pHAL, nullptr);
    EXPECT_EQ(ServiceState(), SERVICE_RUNNING);

    // The service found its device and set the power event, so the driver opens it.
    ASSERT_EQ(Control(pHAL, KRNHAL_CC_OPEN).hr, S_OK);
    const Answer info = Control(pHAL, KRNHAL_CC_INFO);
    EXPECT_EQ(info.hr, S_OK);
    EXPECT_NE(info.text.find(u"<KRNScanner"), std::u16string::npos);
    const Answer current = Control(pHAL, KRNHAL_CC_GET_CURRENT);
    ASSERT_EQ(current.hr, S_OK);
    EXPECT_NE(current.text.find(u"<Scanner"), std::u16string::npos);
    // The settings just read go back unchanged, so the text the service hands out must also be
    // acceptable as its input.
    EXPECT_EQ(Control(pHAL, KRNHAL_CC_SET_CURRENT, current.text).hr, S_OK);

    // The lock is held from here to UnlockAndClose, across the counter reset and the pass-through.
    // The wait is nonzero because the button thread may be holding the device at this moment.
    ASSERT_EQ(Lock(pHAL, service_process::kSharedLockWaitMs), S_OK);
    VARIANT counter{};
    counter.vt = VT_UI4;
    counter.ulVal = 0;
    EXPECT_EQ(Control(pHAL, KRNHAL_CC_RESET_SCANNER_COUNTER, u"/KRNScanner/RollerScanCount", &counter).hr,
              S_OK);
    VARIANT command{};
    // A vector of zero elements stands for a command without data bytes: the VARIANT is still
    // typed as a byte array, but there is nothing in it. The VARIANT owns the array, so
    // VariantClear further down frees both.
    command.vt = VT_ARRAY | VT_UI1;
    command.parray = SafeArrayCreateVector(VT_UI1, 0, 0);
    const Answer tur = Control(pHAL, KRNHAL_CC_PASS_THROUGH,
                               u"0x00000000 0x00000006 0x00000000 0x00 0x00 0x00 0x00 0x00 0x00 ", &command);
    EXPECT_EQ(tur.hr, S_OK);
    EXPECT_EQ(tur.text, u"0x00000000");
    VariantClear(&command);
    UnlockAndClose(pHAL);
    pHAL->Release();
}

TEST_F(ServiceProcessTest, ALockWaitAnswersBusyAfterItsWaitWhileOtherCallsAreServed) {
    ASSERT_NO_FATAL_FAILURE(Serve(false));
    Apartment apartment;
    ASSERT_TRUE(apartment.Ok());
    IKRNHAL* pFirst = CreateHAL();
    ASSERT_NE(pFirst, nullptr);
    ASSERT_EQ(Control(pFirst, KRNHAL_CC_OPEN).hr, S_OK);
    ASSERT_EQ(Lock(pFirst, service_process::kSharedLockWaitMs), S_OK);

    // Long enough for the INFO call and the Done check below to finish while the second client
    // still waits; a much shorter wait could run out first and make Done true.
    constexpr DWORD kWaitMs = 3000;
    LockWaitingClient second(kWaitMs);
    ASSERT_TRUE(second.WaitUntilWaiting());
    // The first client is served while the second one's lock waits in the service.
    EXPECT_EQ(Control(pFirst, KRNHAL_CC_INFO).hr, S_OK);
    EXPECT_FALSE(second.Done());
    // Result and Waited read plain members that the client's thread writes, so the join must come
    // before them.
    second.Join();
    EXPECT_EQ(second.Result(), KRNHAL_E_BUSY);
    // The time is taken around the whole lock call, round trip included, so 3000 ms is a lower
    // bound and a larger value is fine.
    EXPECT_GE(second.Waited(), kWaitMs);
    UnlockAndClose(pFirst);
    pFirst->Release();
}

TEST_F(ServiceProcessTest, AKilledClientsLockIsReleasedForTheNextClient) {
    ASSERT_NO_FATAL_FAILURE(Serve(false));
    test_simulator::Simulator client(KRN_HALSVC_CLIENT, {"0"});
    ASSERT_EQ(client.ReadyLine(), std::optional<std::string>("locked"));
    Apartment apartment;
    ASSERT_TRUE(apartment.Ok());
    IKRNHAL* pHAL = CreateHAL();
    ASSERT_NE(pHAL, nullptr);
    ASSERT_EQ(Control(pHAL, KRNHAL_CC_OPEN).hr, S_OK);
    // A zero wait answers at once. Busy here shows that the other process really holds the scanner
    // before it is killed; without this check the later lock would prove nothing.
    EXPECT_EQ(Lock(pHAL, 0), KRNHAL_E_BUSY);
    client.Signal(SIGKILL);
    client.Wait();
    {
        // The quiet sweep releases the dead client's object within its interval: five of them
        // pass here on the platform clock.
        platform_tests::FastClock fast(10);
        // Five intervals in 10000 ms make the sweep's interval 2000 ms. The sleep has to stay
        // longer than that interval if either is changed.
        Sleep(10000);
    }
    EXPECT_EQ(Lock(pHAL, service_process::kSharedLockWaitMs), S_OK);
    EXPECT_EQ(Unlock(pHAL), S_OK);
    pHAL->Release();
}

// Serve(true) lets the simulator keep the power event as well, so it outlives the stopped service
// and the driver, loaded directly into this process afterwards, can still open the scanner.
TEST_F(ServiceProcessTest, StoppingWithClientsConnectedUnlocksAndClosesThem) {
    ASSERT_NO_FATAL_FAILURE(Serve(true));
    {
        Apartment apartment;
        ASSERT_TRUE(apartment.Ok());
        IKRNHAL* pHAL = CreateHAL();
        ASSERT_NE(pHAL, nullptr);
        ASSERT_EQ(Control(pHAL, KRNHAL_CC_OPEN).hr, S_OK);
        ASSERT_EQ(Lock(pHAL, service_process::kSharedLockWaitMs), S_OK);
        StopService();
        // The proxy outlives its server: calls through it fail, yet the client still has to
        // release its own reference.
        EXPECT_TRUE(FAILED(Control(pHAL, KRNHAL_CC_INFO).hr));
        pHAL->Release();
    }
    // The service's connection let the device go: another process locks it at once.
    test_scanlld::LoadedModule module;
    ASSERT_TRUE(module.IsLoaded());
    BSTR strPath = SysAllocString(m_devicePath.c_str());
    void* pvHandle = nullptr;
    SIZE_T stSize = sizeof pvHandle;
    BSTR strResult = nullptr;
    // Unlike the HAL's HRESULTs, this call reports success as a nonzero value. The handle it
    // stores in pvHandle is what the next two calls work on.
    ASSERT_NE(
        module.Control(nullptr, 0x48000004, strPath, nullptr, nullptr, 0, &pvHandle, &stSize, &strResult), 0);
    SysFreeString(strResult);
    // With no time to wait, a lock left behind by the service would show as a failure instead of
    // being waited out.
    DWORD dwTimeout = 0;
    // The freed pointer is cleared before reuse, so that a call that writes no result cannot lead
    // to a second free of the same string.
    strResult = nullptr;
    EXPECT_NE(module.Control(pvHandle, 0x90000001, nullptr, nullptr, &dwTimeout, sizeof dwTimeout, nullptr,
                             nullptr, &strResult),
              0);
    SysFreeString(strResult);
    strResult = nullptr;
    module.Control(pvHandle, 0x80000005, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &strResult);
    SysFreeString(strResult);
    SysFreeString(strPath);
}

TEST_F(ServiceProcessTest, APlainLocalServerEndsOnceIdle) {
    ASSERT_NO_FATAL_FAILURE(Serve(true, false));
    // CopyProcesses compares the /proc exe links, which are host paths, so the copy's Windows path
    // is converted first.
    const std::string hostPath = platform::ToHostPath(test_halsvc::CopyPath(m_installation));
    {
        Apartment apartment;
        ASSERT_TRUE(apartment.Ok());
        IKRNHAL* pHAL = CreateHAL();
        ASSERT_NE(pHAL, nullptr);
        // ServiceState gives 0 when the service cannot be opened or queried; a stopped service
        // would give SERVICE_STOPPED, which is 1. The single process found next shows that
        // activation launched the copy directly.
        EXPECT_EQ(ServiceState(), 0u);
        EXPECT_EQ(CopyProcesses(hostPath).size(), 1u);
        EXPECT_EQ(Control(pHAL, KRNHAL_CC_OPEN).hr, S_OK);
        EXPECT_EQ(Control(pHAL, KRNHAL_CC_CLOSE).hr, S_OK);
        pHAL->Release();
    }
    platform_tests::FastClock fast(20);
    // An empty list also results when /proc cannot be read; the count of one above shows that the
    // lookup does find this server.
    EXPECT_TRUE(platform_tests::WaitUntil([&] { return CopyProcesses(hostPath).empty(); },
                                          std::chrono::duration_cast<std::chrono::milliseconds>(kEndLimit)));
}

TEST_F(ServiceProcessTest, FourConcurrentClientsAreAllServed) {
    ASSERT_NO_FATAL_FAILURE(Serve(false));
    constexpr int kClients = 4;
    constexpr int kCalls = 10;
    std::atomic<int> failures{0};
    std::atomic<int> answered[kClients] = {};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&, i] {
            // COM is initialised per thread, so each client needs an apartment and an object of
            // its own.
            Apartment apartment;
            IKRNHAL* pHAL = apartment.Ok() ? CreateHAL() : nullptr;
            // Starting from a failure sends a client without an object into the error branch
            // below, as if its open had failed.
            HRESULT hrOpen = E_FAIL;
            // The first opens come at once: an open that meets another still opening the device
            // is told busy at once, and the client asks again until it is not.
            if (pHAL != nullptr) {
                // Any answer but busy ends the retries, including a real error. If the time runs
                // out first, hrOpen is still busy and the client counts as failed.
                platform_tests::WaitUntil([&] {
                    hrOpen = Control(pHAL, KRNHAL_CC_OPEN).hr;
                    return hrOpen != KRNHAL_E_BUSY;
                });
            }
            if (hrOpen != S_OK) {
                ADD_FAILURE() << "client " << i << " open 0x" << std::hex << hrOpen;
                ++failures;
                if (pHAL != nullptr) {
                    pHAL->Release();
                }
                return;
            }
            for (int call = 0; call < kCalls; ++call) {
                VARIANT status{};
                status.vt = VT_UI4;
                // A failed call is not retried, so one failure leaves this client at 9 of 10 and
                // the final comparison names it.
                if (Control(pHAL, KRNHAL_CC_STATUS, u"", nullptr, &status).hr == S_OK) {
                    ++answered[i];
                }
            }
            Control(pHAL, KRNHAL_CC_CLOSE);
            pHAL->Release();
        });
    }
    // The threads use the counters by reference, so they are joined before the counters are read
    // or go out of scope.
    for (std::thread& client : clients) {
        client.join();
    }
    EXPECT_EQ(failures.load(), 0);
    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(answered[i].load(), kCalls) << "client " << i;
    }
}

} // namespace
