// What the control handler hands to the scanner objects: the session state code of every control,
// power event, session change and device event, to the service-owned object first and then to
// every client object in list order, and the device events passed on to the housekeeping.
#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

#include "hal/service/CKRNHALQL8872ServiceModule.h"
#include "hal/service/tests/DeviceInterfaceRecord.h"
#include "testing/platform/FreshPrefix.h"
#include "testing/stack/DriverKeySeed.h"

namespace {

using service_events::InterfaceRecord;
using service_events::kDevicePath;
using service_events::kImagingClass;
using service_events::kInstanceId;
using service_events::kOtherClass;

// Drives the service module's control handler with a table of controls and compares what its
// scanner objects were told. The recording objects append to one shared Recording, so the lists
// show the order across objects as well as the content. A test first attaches its objects with
// MakeObjects, then calls HandlerEx and compares the lists as soon as the call returns, so
// delivery has to be finished by then. TearDown detaches and releases the objects while the
// recording and the module they point to still exist.
constexpr char16_t kOtherScanner[] =
    u"\\\\?\\usb#vid_f2c4&pid_01b3#5&2#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
// Doubles as the tag in a Delivery and as the switch that makes the constructor build a
// service-owned object; the clients are therefore numbered from 1.
constexpr int kServiceOwned = 0;

struct Delivery {
    int iObject;
    DWORD dwCode;
    bool operator==(const Delivery& other) const {
        return iObject == other.iObject && dwCode == other.dwCode;
    }
};

// The name is copied into a string of its own, so it can still be compared after the event
// record's buffer is gone. The class GUID is not kept.
struct Forwarded {
    DWORD dwType;
    std::u16string strName;
    bool operator==(const Forwarded& other) const {
        return dwType == other.dwType && strName == other.strName;
    }
};

// Codes and device events go into separate lists, so no test here pins their order relative to
// each other.
struct Recording {
    std::vector<Delivery> codes;
    std::vector<Forwarded> devices;
};

// A scanner object that notes what reaches it, tagged with its number.
class RecordingScanner : public CKRNHALScanner {
public:
    // The recording is held by reference and has to outlive the object.
    RecordingScanner(IHALScannerParent* pParent, int iObject, Recording& recording,
                     CScanInProgress* pScanInProgress)
        : CKRNHALScanner(pParent, kDevicePath, u"scanlld.dll", u"", iObject == kServiceOwned,
                         pScanInProgress),
          m_iObject(iObject), m_Recording(recording) {}

    // Does not call the base class: the code is noted and nothing else happens in the scanner
    // object.
    HRESULT SessionStateChanged(DWORD dwCode) override {
        m_Recording.codes.push_back({m_iObject, dwCode});
        return S_OK;
    }
    // Also leaves the base class out, so a forwarded arrival starts no housekeeping in these
    // tests.
    void DeviceEvent(DWORD dwEventType, const WCHAR* pszDeviceName, const GUID&) override {
        m_Recording.devices.push_back({dwEventType, pszDeviceName});
    }

private:
    // Private, so a test can neither put an object on the stack nor delete it directly; it lets go
    // of one with Release.
    ~RecordingScanner() override = default;

    int m_iObject;
    Recording& m_Recording;
};

// The module with a say over its service-owned scanner object, which the service main would make.
class FanOutModule : public CKRNHALQL8872ServiceModule {
public:
    // Takes over the caller's reference without adding one; ReleaseServiceScanner gives it back.
    void AdoptServiceScanner(CKRNHALScanner* pScanner) {
        std::lock_guard<std::mutex> lock(m_ServiceScannerLock);
        m_pServiceScanner = pScanner;
    }
    // Takes the pointer out under the lock but releases it after the lock is gone, so whatever the
    // release sets off does not run with the mutex held. With no adopted object it does nothing,
    // which lets TearDown serve both tests.
    void ReleaseServiceScanner() {
        CKRNHALScanner* pScanner = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_ServiceScannerLock);
            pScanner = m_pServiceScanner;
            m_pServiceScanner = nullptr;
        }
        if (pScanner != nullptr) {
            pScanner->Release();
        }
    }
};

// Works on single UTF-16 units, enough for the plain ASCII of device paths: usb#vid_f2c4 becomes
// USB#VID_F2C4.
std::u16string Upper(std::u16string text) {
    for (char16_t& c : text) {
        c = static_cast<char16_t>(std::towupper(c));
    }
    return text;
}

class EventFanOutTest : public ::testing::Test {
protected:
    // The driver key is seeded before the module takes its identity from the path of copy
    // ZH_0000_0.exe, whose first number is that key. A failed assertion here skips the test body,
    // but TearDown still runs and copes with no objects.
    void SetUp() override {
        testing_support::SeedDriverKey(u"0000", kDevicePath);
        testing_support::SeedString(HKEY_LOCAL_MACHINE, testing_support::DriverKeyPath(u"0000"),
                                    u"DeviceInstanceID", kInstanceId);
        ASSERT_EQ(m_module.InitInstanceIdentityFrom(u"C:\\Program Files\\Morvaleen\\QL8872\\ZH_0000_0.exe"),
                  0);
    }

    void TearDown() override {
        // A client leaves the module's list before its reference is dropped, so the list is not
        // left with a pointer to a released object.
        for (CKRNHALScanner* pClient : m_clients) {
            m_module.RemoveScanner(pClient);
            pClient->Release();
        }
        m_module.ReleaseServiceScanner();
    }

    // The service-owned object when asked for, and two client objects.
    void MakeObjects(bool bServiceOwned) {
        if (bServiceOwned) {
            m_module.AdoptServiceScanner(
                new RecordingScanner(&m_module, kServiceOwned, m_recording, &m_module.GetScanInProgress()));
        }
        // Clients are added in the order of their numbers, so list order reads as 1, 2 in the
        // recorded codes.
        for (int i = 1; i <= 2; ++i) {
            m_clients.push_back(
                new RecordingScanner(&m_module, i, m_recording, &m_module.GetScanInProgress()));
            m_module.AddScanner(m_clients.back());
        }
    }

    // Declared first, so the prefix exists before the module is constructed and is still there
    // when the module is destroyed.
    platform_tests::FreshPrefix m_prefix;
    FanOutModule m_module;
    Recording m_recording;
    std::vector<CKRNHALScanner*> m_clients;
};

struct HandlerCase {
    const char* pszWhat;
    DWORD dwControl;
    DWORD dwEventType;
    // For device events: the record's class and name; no record when bRecord is false.
    bool bRecord;
    // Dereferenced only when bRecord is true; rows without a record leave it null.
    const GUID* pClass;
    std::u16string strName;
    // The code that reaches every object, or none.
    bool bCode;
    DWORD dwCode;
    // The name the service-owned object is told of for a device event.
    std::u16string strForwardedName;
};

// Where a code is expected, session changes pass their reason on unchanged, device events their
// event type, and power events their type plus 0x4000: suspend is 4 and gives 0x4004, automatic
// resume is 0x12 and gives 0x4012. Stop gives 0.
std::vector<HandlerCase> HandlerCases() {
    // Device rows separate two decisions. A pending removal of the own scanner and another
    // scanner's arrival bring no code but are still forwarded by name; another class or a missing
    // record is forwarded with an empty name.
    const std::u16string own = kDevicePath;
    return {
        {"stop", SERVICE_CONTROL_STOP, 0, false, nullptr, u"", true, 0, u""},
        {"shutdown", SERVICE_CONTROL_SHUTDOWN, 0, false, nullptr, u"", false, 0, u""},
        {"suspend", SERVICE_CONTROL_POWEREVENT, PBT_APMSUSPEND, false, nullptr, u"", true, 0x4004, u""},
        {"resume critical", SERVICE_CONTROL_POWEREVENT, PBT_APMRESUMECRITICAL, false, nullptr, u"", true,
         0x4006, u""},
        {"resume automatic", SERVICE_CONTROL_POWEREVENT, PBT_APMRESUMEAUTOMATIC, false, nullptr, u"", true,
         0x4012, u""},
        {"resume suspend", SERVICE_CONTROL_POWEREVENT, 7, false, nullptr, u"", false, 0, u""},
        {"power status change", SERVICE_CONTROL_POWEREVENT, 10, false, nullptr, u"", false, 0, u""},
        {"console connect", SERVICE_CONTROL_SESSIONCHANGE, WTS_CONSOLE_CONNECT, false, nullptr, u"", true, 1,
         u""},
        {"console disconnect", SERVICE_CONTROL_SESSIONCHANGE, WTS_CONSOLE_DISCONNECT, false, nullptr, u"",
         true, 2, u""},
        {"remote connect", SERVICE_CONTROL_SESSIONCHANGE, WTS_REMOTE_CONNECT, false, nullptr, u"", false, 0,
         u""},
        {"remote disconnect", SERVICE_CONTROL_SESSIONCHANGE, WTS_REMOTE_DISCONNECT, false, nullptr, u"",
         false, 0, u""},
        {"logon", SERVICE_CONTROL_SESSIONCHANGE, WTS_SESSION_LOGON, false, nullptr, u"", true, 5, u""},
        {"logoff", SERVICE_CONTROL_SESSIONCHANGE, WTS_SESSION_LOGOFF, false, nullptr, u"", true, 6, u""},
        {"lock", SERVICE_CONTROL_SESSIONCHANGE, WTS_SESSION_LOCK, false, nullptr, u"", true, 7, u""},
        {"unlock", SERVICE_CONTROL_SESSIONCHANGE, WTS_SESSION_UNLOCK, false, nullptr, u"", true, 8, u""},
        {"remote control", SERVICE_CONTROL_SESSIONCHANGE, 9, false, nullptr, u"", false, 0, u""},
        {"own arrival, path in upper case", SERVICE_CONTROL_DEVICEEVENT, DBT_DEVICEARRIVAL, true,
         &kImagingClass, Upper(own), true, 0x8000, Upper(own)},
        {"own arrival by instance id", SERVICE_CONTROL_DEVICEEVENT, DBT_DEVICEARRIVAL, true, &kImagingClass,
         kInstanceId, true, 0x8000, kInstanceId},
        {"own query-remove failed", SERVICE_CONTROL_DEVICEEVENT, DBT_DEVICEQUERYREMOVEFAILED, true,
         &kImagingClass, own, true, 0x8002, own},
        {"own remove complete", SERVICE_CONTROL_DEVICEEVENT, DBT_DEVICEREMOVECOMPLETE, true, &kImagingClass,
         own, true, 0x8004, own},
        {"own remove pending", SERVICE_CONTROL_DEVICEEVENT, DBT_DEVICEREMOVEPENDING, true, &kImagingClass,
         own, false, 0, own},
        {"another scanner's arrival", SERVICE_CONTROL_DEVICEEVENT, DBT_DEVICEARRIVAL, true, &kImagingClass,
         kOtherScanner, false, 0, kOtherScanner},
        {"another class", SERVICE_CONTROL_DEVICEEVENT, DBT_DEVICEARRIVAL, true, &kOtherClass, own, false, 0,
         u""},
        {"no event data", SERVICE_CONTROL_DEVICEEVENT, DBT_DEVICEARRIVAL, false, nullptr, u"", false, 0, u""},
    };
}

TEST_F(EventFanOutTest, EachEventReachesTheServiceObjectFirstThenEveryClientObject) {
    MakeObjects(true);
    for (const HandlerCase& c : HandlerCases()) {
        // Emptied in place, since the scanner objects hold a reference to this very member. The
        // objects stay attached from row to row, so the stop row, which runs first, must not
        // detach them.
        m_recording = {};
        // Declared outside the condition so that the buffer lives through the handler call.
        std::vector<std::byte> record;
        if (c.bRecord) {
            record = InterfaceRecord(*c.pClass, c.strName);
        }
        m_module.HandlerEx(c.dwControl, c.dwEventType, c.bRecord ? record.data() : nullptr, nullptr);
        std::vector<Delivery> expected;
        if (c.bCode) {
            expected = {{kServiceOwned, c.dwCode}, {1, c.dwCode}, {2, c.dwCode}};
        }
        EXPECT_EQ(m_recording.codes, expected) << c.pszWhat;
        std::vector<Forwarded> forwarded;
        if (c.dwControl == SERVICE_CONTROL_DEVICEEVENT) {
            // One entry although three objects are attached: the clients must not be told. It is
            // expected even for the row without event data.
            forwarded = {{c.dwEventType, c.strForwardedName}};
        }
        EXPECT_EQ(m_recording.devices, forwarded) << c.pszWhat;
    }
}

TEST_F(EventFanOutTest, WithoutAServiceObjectCodesReachOnlyClientsAndDeviceEventsGoNowhere) {
    MakeObjects(false);
    std::vector<std::byte> record = InterfaceRecord(kImagingClass, kDevicePath);
    m_module.HandlerEx(SERVICE_CONTROL_DEVICEEVENT, DBT_DEVICEARRIVAL, record.data(), nullptr);
    m_module.HandlerEx(SERVICE_CONTROL_POWEREVENT, PBT_APMSUSPEND, nullptr, nullptr);
    // Both clients get the arrival before either gets the suspend, because one handler call is
    // finished before the next begins.
    const std::vector<Delivery> expected = {{1, 0x8000}, {2, 0x8000}, {1, 0x4004}, {2, 0x4004}};
    EXPECT_EQ(m_recording.codes, expected);
    EXPECT_TRUE(m_recording.devices.empty());
}

} // namespace
