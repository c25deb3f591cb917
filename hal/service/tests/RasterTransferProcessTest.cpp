// Read across processes: a client process of the installed service reads a duplex job of the
// simulator program into raster blocks of its own, and a client killed in the middle of a job
// leaves the device to the next client.
#include "hal/service/tests/ServiceProcessFixture.h"

#include "testing/platform/RealTimeWait.h"
#include "testing/stack/RasterMemoryInstall.h"

namespace service_process {
namespace {

// Real time a killed client may take to let the device go: far less than the rest of its job of
// kLongJob sheets would take.
constexpr auto kFreeLimit = std::chrono::seconds(10);
constexpr unsigned kLongJob = 10000;

class RasterProcessTest : public ServiceProcessFixture {
protected:
    void ServeSheets(unsigned sheets) {
        ASSERT_NO_FATAL_FAILURE(Serve(false, true, {"--sheets", std::to_string(sheets), "--duplex"}));
        ASSERT_TRUE(test_rastermm::Install(KRN_RASTERMM_MODULE));
    }
};

TEST_F(RasterProcessTest, AClientReadsADuplexJobSheetBySheetWhileOthersAreToldBusy) {
    ASSERT_NO_FATAL_FAILURE(ServeSheets(4));
    Apartment apartment;
    ASSERT_TRUE(apartment.Ok());
    IKRNHAL* pHAL = CreateHAL();
    ASSERT_NE(pHAL, nullptr);
    ASSERT_EQ(Control(pHAL, KRNHAL_CC_OPEN).hr, S_OK);

    // Every byte of both sides of the four sheets, in order, with their descriptors and
    // metadata; the job's end on the last chunk, then the empty feeder (code 7, boundary 6).
    test_simulator::Simulator client(KRN_HALSVC_CLIENT, {"0", "scan", "4"});
    EXPECT_EQ(client.ReadyLine(), std::optional<std::string>("scanned 1F1B2F2B3F3B4F4B 7 6"));

    // The scanning client holds the device; until it unlocks nobody else opens it.
    EXPECT_EQ(Lock(pHAL, 0), KRNHAL_E_BUSY);
    IKRNHAL* pLate = CreateHAL();
    ASSERT_NE(pLate, nullptr);
    EXPECT_EQ(Control(pLate, KRNHAL_CC_OPEN).hr, KRNHAL_E_BUSY);
    EXPECT_EQ(client.Ask("unlock"), std::optional<std::string>("unlocked"));
    EXPECT_EQ(client.Wait(), 0);
    EXPECT_EQ(Control(pLate, KRNHAL_CC_OPEN).hr, S_OK);
    EXPECT_EQ(Lock(pHAL, kSharedLockWaitMs), S_OK);
    EXPECT_EQ(Unlock(pHAL), S_OK);
    pLate->Release();
    pHAL->Release();
}

TEST_F(RasterProcessTest, AClientKilledInTheMiddleOfAJobFreesTheDevice) {
    ASSERT_NO_FATAL_FAILURE(ServeSheets(kLongJob));
    test_simulator::Simulator client(KRN_HALSVC_CLIENT, {"0", "read-job"});
    ASSERT_EQ(client.ReadyLine(), std::optional<std::string>("reading"));
    // It tells once calls have brought blocks: it is killed well into the job's transfers, in
    // the middle of its next Read.
    ASSERT_EQ(client.ReadyLine(), std::optional<std::string>("transferring"));
    client.Signal(SIGKILL);
    EXPECT_EQ(client.Wait(), -1) << "the client ended before it was killed";

    Apartment apartment;
    ASSERT_TRUE(apartment.Ok());
    IKRNHAL* pHAL = CreateHAL();
    ASSERT_NE(pHAL, nullptr);
    HRESULT hrOpen = E_FAIL;
    HRESULT hrLock = E_FAIL;
    platform_tests::WaitUntil(
        [&] {
            if (hrOpen != S_OK) {
                hrOpen = Control(pHAL, KRNHAL_CC_OPEN).hr;
            }
            if (hrOpen == S_OK) {
                hrLock = Lock(pHAL, 0);
            }
            return hrLock == S_OK;
        },
        kFreeLimit);
    EXPECT_EQ(hrOpen, S_OK);
    EXPECT_EQ(hrLock, S_OK);
    EXPECT_EQ(Unlock(pHAL), S_OK);
    pHAL->Release();
}

} // namespace
} // namespace service_process
