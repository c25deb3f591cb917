// The panel's tests against the installed HAL service and a simulated scanner in processes of
// their own: the driver installed in a fresh prefix, the simulator plugged, the service installed
// with its button polling off, this thread's apartment entered with the HAL's remoting, and the
// test's own client of the service.
#pragma once

#include "interfaces/KRNHAL.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/platform/FreshPrefix.h"
#include "testing/sim/SimulatorProcess.h"

namespace cfgpanel_tests {

inline constexpr char16_t kPanelServiceName[] = u"ZH_0000_0";

// The service's log lines of its scanner objects, as the diagnostics-configuration stand-in and
// its emitter let a test read them: set up before the service starts, read back from the
// emitter's file in the prefix.
class ServiceLogLines {
public:
    // Installs and registers the stand-in server and emitter and switches the scanner objects'
    // information lines on; false (with a failure) when something cannot be laid.
    bool SwitchOn();
    // How many lines of the service have exactly this text.
    unsigned Count(const std::u16string& strText) const;
    // Waits in real time, up to a bound, until Count(strText) is iCount; the last count read.
    unsigned WaitForCount(const std::u16string& strText, unsigned iCount) const;
};

class PanelServiceFixture : public ::testing::Test {
protected:
    // Everything a test puts into the prefix before the service starts comes between the
    // fixture's construction and this call. strInstance names the simulated device; extra are
    // the simulator's arguments beyond its USB ids, installer and driver key.
    void StartService(const std::string& strInstance, const std::vector<std::string>& extra = {});
    // Closes and releases the test's own client, leaves the apartment, stops the service and
    // unplugs the scanner.
    void TearDown() override;

    // A new client of the service's scanner class; null (and a failure) when it cannot be made.
    static IKRNHAL* CreateHAL();
    static HRESULT Control(IKRNHAL* pHAL, LONG lCode);
    // The answer text of a control code; its result through phr.
    static std::u16string ControlText(IKRNHAL* pHAL, LONG lCode, HRESULT* phr = nullptr);
    // The test's own client, made on first use, opened.
    HRESULT OpenOwnHAL();

    platform_tests::FreshPrefix m_Prefix;
    std::unique_ptr<test_simulator::Simulator> m_pSimulator;
    // The device path the simulator reported.
    std::string m_strDevicePath;
    IKRNHAL* m_pHAL = nullptr;
    bool m_bComInitialised = false;
};

} // namespace cfgpanel_tests
