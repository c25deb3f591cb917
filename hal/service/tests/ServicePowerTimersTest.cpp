// The power timers as clients of the service read them: the scanner's own values through the
// service's driver, and timers that one client sets, read back by it and by the next client. The
// service's own button polling is off, so that only the tests' clients hold the device.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "hal/service/tests/ServiceProcessFixture.h"
#include "testing/platform/RegistrySeed.h"
#include "testing/platform/XmlTextPeek.h"

namespace {

using service_process::Answer;
using service_process::Apartment;
using service_process::Control;
using service_process::CreateHAL;
using service_process::Lock;
using service_process::Unlock;
using test_xml_peek::ElementText;
using test_xml_peek::SettingValue;
using test_xml_peek::WithSettingValue;

constexpr char16_t kGeoKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Nls\\Geo";
constexpr DWORD kCanada = 39;
constexpr DWORD kGermany = 94;

class ServicePowerTimersTest : public service_process::ServiceProcessFixture {
protected:
    // A scanner of the firmware revision whose device holds the sleep time 15 and the off-time
    // code, in the region; the service installed for it.
    void ServeIn(DWORD dwGeo, const char* revision, const char* deviceOff) {
        testing_support::SeedDword(HKEY_LOCAL_MACHINE, kGeoKey, u"Nation", dwGeo);
        test_halsvc::SwitchOffButtonPolling();
        ASSERT_NO_FATAL_FAILURE(
            Serve(false, true, {"--revision", revision, "--sleep", "15", "--off", deviceOff}));
    }
    // A client with the scanner opened.
    static IKRNHAL* OpenedHAL() {
        IKRNHAL* pHAL = CreateHAL();
        if (pHAL != nullptr) {
            EXPECT_EQ(Control(pHAL, KRNHAL_CC_OPEN).hr, S_OK);
        }
        return pHAL;
    }
    static void CloseHAL(IKRNHAL* pHAL) {
        EXPECT_EQ(Control(pHAL, KRNHAL_CC_CLOSE).hr, S_OK);
        pHAL->Release();
    }
    static std::u16string InfoOffTimeout(IKRNHAL* pHAL) {
        const Answer info = Control(pHAL, KRNHAL_CC_INFO);
        EXPECT_EQ(info.hr, S_OK);
        return ElementText(info.text, u"PowerOffTimeout");
    }
    // What the panel does to change one time-out: the current settings with its value changed.
    static HRESULT SetTimeout(IKRNHAL* pHAL, const std::u16string& setting, const std::u16string& minutes) {
        const Answer current = Control(pHAL, KRNHAL_CC_GET_CURRENT);
        EXPECT_EQ(current.hr, S_OK);
        return Control(pHAL, KRNHAL_CC_SET_CURRENT, WithSettingValue(current.text, setting, minutes)).hr;
    }
    // The timers the scanner holds, in its own coding, as its control channel tells.
    std::string DeviceTimers() { return m_simulator->Ask("timers").value_or("no answer"); }
};

// The device's off-time code 30 means "not set": the driver replaces it at the first read by the
// region's and the firmware's default and writes that to the device, so 30 reaches a client only
// outside North America with firmware at the reference revision or below. A client of the
// service reads what a client of the driver in its own process reads.
struct UnsetOffTimeCase {
    const char* name;
    DWORD dwGeo;
    const char* revision;
    const char16_t* reported;
    const char* device;
};

void PrintTo(const UnsetOffTimeCase& c, std::ostream* os) {
    *os << c.name;
}

class ServiceUnsetOffTimeTest : public ServicePowerTimersTest,
                                public ::testing::WithParamInterface<UnsetOffTimeCase> {};

TEST_P(ServiceUnsetOffTimeTest, IsReplacedByTheRegionsAndTheFirmwaresDefault) {
    const UnsetOffTimeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(ServeIn(c.dwGeo, c.revision, "30"));
    Apartment apartment;
    ASSERT_TRUE(apartment.Ok());
    IKRNHAL* pHAL = OpenedHAL();
    ASSERT_NE(pHAL, nullptr);
    EXPECT_EQ(InfoOffTimeout(pHAL), c.reported);
    EXPECT_EQ(SettingValue(Control(pHAL, KRNHAL_CC_GET_CURRENT).text, u"OffTimeout"), c.reported);
    EXPECT_EQ(DeviceTimers(), c.device);
    CloseHAL(pHAL);
}

INSTANTIATE_TEST_SUITE_P(
    ByRegionAndFirmware, ServiceUnsetOffTimeTest,
    ::testing::Values(UnsetOffTimeCase{"NorthAmerica", kCanada, "2.00", u"0", "timers 15 0"},
                      UnsetOffTimeCase{"GermanyNewerFirmware", kGermany, "1.05", u"240", "timers 15 240"},
                      UnsetOffTimeCase{"GermanyReferenceFirmware", kGermany, "1.02", u"30", "timers 15 30"}),
    [](const ::testing::TestParamInfo<UnsetOffTimeCase>& testCase) {
        return std::string(testCase.param.name);
    });

// A client that opened while another held the device took its configuration from the driver's
// process-wide copies; the timers it sets still reach the device and every client reads them.
TEST_F(ServicePowerTimersTest, TimersSetByAClientThatOpenedWhileTheDeviceWasHeldReadBack) {
    ASSERT_NO_FATAL_FAILURE(ServeIn(kCanada, "2.00", "30"));
    Apartment apartment;
    ASSERT_TRUE(apartment.Ok());
    IKRNHAL* pHolder = OpenedHAL();
    ASSERT_NE(pHolder, nullptr);
    ASSERT_EQ(Lock(pHolder, service_process::kSharedLockWaitMs), S_OK);
    IKRNHAL* pHAL = OpenedHAL();
    ASSERT_NE(pHAL, nullptr);
    EXPECT_EQ(InfoOffTimeout(pHAL), u"0");
    EXPECT_EQ(Unlock(pHolder), S_OK);

    EXPECT_EQ(SetTimeout(pHAL, u"SleepTimeout", u"25"), S_OK);
    EXPECT_EQ(SetTimeout(pHAL, u"OffTimeout", u"50"), S_OK);
    EXPECT_EQ(DeviceTimers(), "timers 25 51");
    EXPECT_EQ(InfoOffTimeout(pHAL), u"50");
    EXPECT_EQ(InfoOffTimeout(pHolder), u"50");
    CloseHAL(pHAL);
    IKRNHAL* pNext = OpenedHAL();
    ASSERT_NE(pNext, nullptr);
    EXPECT_EQ(InfoOffTimeout(pNext), u"50");
    CloseHAL(pNext);
    CloseHAL(pHolder);
}

// A client's time-out change takes the device without waiting: while another holder keeps it
// (another client, or the service's button thread for the moments of its polls) the change is
// refused as busy, the driver keeps the settings the device holds, and the value reads back as
// it was.
TEST_F(ServicePowerTimersTest, AChangeWhileAnotherHoldsTheDeviceIsBusyAndKeepsTheValueBefore) {
    ASSERT_NO_FATAL_FAILURE(ServeIn(kCanada, "2.00", "30"));
    Apartment apartment;
    ASSERT_TRUE(apartment.Ok());
    IKRNHAL* pHAL = OpenedHAL();
    ASSERT_NE(pHAL, nullptr);
    IKRNHAL* pHolder = OpenedHAL();
    ASSERT_NE(pHolder, nullptr);
    ASSERT_EQ(Lock(pHolder, service_process::kSharedLockWaitMs), S_OK);

    EXPECT_EQ(SetTimeout(pHAL, u"OffTimeout", u"50"), KRNHAL_E_BUSY);
    EXPECT_EQ(InfoOffTimeout(pHAL), u"0");
    EXPECT_EQ(SettingValue(Control(pHAL, KRNHAL_CC_GET_CURRENT).text, u"OffTimeout"), u"0");
    EXPECT_EQ(DeviceTimers(), "timers 15 0");
    EXPECT_EQ(Unlock(pHolder), S_OK);
    EXPECT_EQ(SetTimeout(pHAL, u"OffTimeout", u"50"), S_OK);
    EXPECT_EQ(InfoOffTimeout(pHAL), u"50");
    CloseHAL(pHAL);
    CloseHAL(pHolder);
}

} // namespace
