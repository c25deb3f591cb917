// The control surface against the simulated scanner: key records queued on the device drive the
// button and indicator codes; the indicator, control, counter, sensor and display codes act on it.
#include <array>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "interfaces/ScanLLD.h"
#include "interfaces/ScanLLDControlCodes.h"
#include "interfaces/ScanLLDResults.h"
#include "lld/core/surface/ButtonEvents.h"
#include "lld/core/surface/SplashImage.h"
#include "platform/kernel32/loader/resources.h"
#include "platform/usb/backend.h"

namespace lld_core_tests {
namespace {

// A template: ButtonItem puts the button's number in place of the percent sign.
const std::u16string kButtonXPath = u"/Scanner/Buttons/List/Item[@ID=\"Button%\"]";
const std::u16string kSegment = u"/Scanner/Indicators/List/Item[@ID=\"Segment1\"]";
const std::u16string kAdf = u"/Scanner/DocumentSources/List/Item[@ID=\"ADF\"]";
const std::u16string kPaperSensor = kAdf + u"/Sensors/List/Item[@ID=\"PaperPresentADF\"]";

std::u16string ButtonItem(int n) {
    std::u16string xpath = kButtonXPath;
    const std::string digits = std::to_string(n);
    xpath.replace(xpath.find(u'%'), 1, std::u16string(digits.begin(), digits.end()));
    return xpath;
}

std::u16string ControlItem(const char16_t* id) {
    return kAdf + u"/Controls/List/Item[@ID=\"" + id + u"\"]";
}

// The scanner object with the members these tests look at.
class ProbeLLD : public CScannerLLD {
public:
    using CScannerLLD::CScannerLLD;
    // Forces a state and boundary directly, so a test can stand in the middle of a page without
    // running a scan.
    void SetState(ScannerState eState, DWORD dwBoundary) {
        m_ulStatus = eState;
        m_dwNextBoundary = dwBoundary;
    }
    DWORD DeviceTimeout() const { return m_ScannerDevice.GetTimeout(); }
};

// Opens a ProbeLLD on the simulated scanner but does not lock it, so a test can check the refusals
// first and call Lock when it needs the device.
class ControlSurfaceTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Button events live in a singleton that outlasts any scanner object, so presses left by
        // one test would show up in the next.
        ClearButtonEvents();
        Plug();
        lld = std::make_unique<ProbeLLD>(path);
        ASSERT_EQ(lld->OpenScanner(), LLD_SUCCESS);
    }
    void TearDown() override {
        // The object goes before the base fixture is torn down, while the simulated scanner it
        // talks to is still plugged in.
        lld.reset();
        ClearButtonEvents();
        CoreTest::TearDown();
    }
    static void ClearButtonEvents() {
        CKRNButtonEvents::Instance().With([](ButtonEventState& state) { state = ButtonEventState{}; });
    }

    // A code with a DWORD out: its result, and the value in *pdwOut.
    LLDError Poll(DWORD dwCode, const std::u16string& strItem, DWORD* pdwOut) {
        CComBSTR bstrItem(strItem.c_str());
        // The out value is preset below to a pattern that no test expects, so a call that succeeds
        // without writing it is noticed.
        SIZE_T stSize = sizeof(DWORD);
        *pdwOut = 0xFFFFFFFF;
        return lld->DoControlCode(dwCode, bstrItem, nullptr, nullptr, 0, pdwOut, &stSize);
    }
    LLDError PollButton(int n, DWORD* pdwState) { return Poll(LLD_CC_POLL_BUTTON, ButtonItem(n), pdwState); }
    // A code with a DWORD in.
    LLDError Send(DWORD dwCode, const std::u16string& strItem, DWORD dwValue, SIZE_T stSize = sizeof(DWORD)) {
        CComBSTR bstrItem(strItem.c_str());
        // stSize can be given smaller than the DWORD behind it, which lets tests send short input
        // without a short buffer.
        return lld->DoControlCode(dwCode, bstrItem, nullptr, &dwValue, stSize, nullptr, nullptr);
    }
    // The Buttons text of PollButtons; "null" when it answers none.
    std::u16string PollButtons(LLDError expected = LLD_SUCCESS) {
        BSTR bstrOut = nullptr;
        EXPECT_EQ(lld->DoControlCode(LLD_CC_POLL_BUTTONS, nullptr, &bstrOut, nullptr, 0, nullptr, nullptr),
                  expected);
        if (bstrOut == nullptr) {
            return u"null";
        }
        // The string's own length is used, and the caller of the control code frees the string.
        std::u16string text(bstrOut, SysStringLen(bstrOut));
        SysFreeString(bstrOut);
        return text;
    }
    sim::Panel& Panel() { return scanner->GetPanel(); }
    // Counts since the last ClearTranscript, so tests that care about exact numbers clear the
    // transcript first.
    std::size_t CommandCount(const std::string& name) {
        std::size_t count = 0;
        for (const std::string& command : CommandNames()) {
            count += command == name ? 1 : 0;
        }
        return count;
    }

    std::unique_ptr<ProbeLLD> lld;
};

TEST_F(ControlSurfaceTest, KeyRecordsGiveTheModelsButtons) {
    struct Case {
        BYTE byPanelState;
        BYTE byKeyData;
        int iButton;
        DWORD dwState;
    };
    // In a key byte the top two bits are the kind and the next two the code. 0x50 is 01 01, a
    // short press with code 01, which is button 4; 0x90 is 10 01, a long press of the same button.
    // Code 00 depends on bit 7 of the panel state as well.
    const Case cases[] = {
        {0x00, 0x50, 4, 1}, // kind 01, code 01: a short press of Stop
        {0x00, 0x90, 4, 2}, // kind 10: a long press
        {0x00, 0x40, 2, 1}, // code 00 with bit 7 clear: Simplex
        {0x80, 0x40, 3, 1}, // code 00 with bit 7 set: Duplex
        {0x00, 0x60, 6, 1}, // code 10: Reset
        {0x00, 0x70, 5, 1}, // code 11: Function
        {0x00, 0x10, 4, 0}, // kind 00: nothing pending
    };
    Lock(*lld);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key data " << std::hex << int(c.byKeyData));
        // Each case starts from an empty event state, so neither a press nor a latch carries over
        // from the row before.
        ClearButtonEvents();
        Panel().SetPanelState(c.byPanelState);
        Panel().QueueKeyEvent(c.byKeyData);
        DWORD dwState = 0;
        EXPECT_EQ(PollButton(c.iButton, &dwState), LLD_SUCCESS);
        EXPECT_EQ(dwState, c.dwState);
        // The press is taken: a second poll answers none.
        EXPECT_EQ(PollButton(c.iButton, &dwState), LLD_SUCCESS);
        EXPECT_EQ(dwState, 0u);
    }
}

TEST_F(ControlSurfaceTest, APressTogglesTheLatchAndAReleaseClearsThePress) {
    Lock(*lld);
    DWORD dwState = 0;
    // Press and press again (the latch goes back to 0, the press stays): reported once.
    Panel().QueueKeyEvent(0x50);
    Panel().QueueKeyEvent(0x50);
    EXPECT_EQ(PollButton(4, &dwState), LLD_SUCCESS);
    EXPECT_EQ(dwState, 1u);
    // A long press followed by kind 00 on the same button (0x10 is 00 01) before any poll: the
    // release takes the pending press away, so the poll answers 0.
    Panel().QueueKeyEvent(0x90);
    Panel().QueueKeyEvent(0x10);
    EXPECT_EQ(PollButton(4, &dwState), LLD_SUCCESS);
    EXPECT_EQ(dwState, 0u);
}

TEST_F(ControlSurfaceTest, EachEventOfARecordNamesItsOwnButton) {
    Lock(*lld);
    Panel().QueueKeyEvent(0x50);
    // 0xA0 is 10 10, a long press of button 6. Polling button 6 reads both events from the device,
    // and the press of button 4 must stay pending for its own poll.
    Panel().QueueKeyEvent(0xA0);
    DWORD dwState = 0;
    EXPECT_EQ(PollButton(6, &dwState), LLD_SUCCESS);
    EXPECT_EQ(dwState, 2u);
    EXPECT_EQ(PollButton(4, &dwState), LLD_SUCCESS);
    EXPECT_EQ(dwState, 1u);
}

// Button 2 is queued last but reported first, because the order follows the button numbers and not
// the time of the presses.
TEST_F(ControlSurfaceTest, PollButtonsAnswersOnePressACallInButtonOrder) {
    Lock(*lld);
    EXPECT_EQ(PollButtons(), u"null");
    Panel().QueueKeyEvent(0x90); // button 4, long
    Panel().QueueKeyEvent(0x40); // button 2, short
    EXPECT_EQ(PollButtons(), u"<Buttons>\r\n<Button ID=\"2\">\r\n<Event Function=\"0\">Short</Event>\r\n"
                             u"<XPath><![CDATA[/Scanner/Buttons/List/Item[@ID=\"Button2\"]]]></XPath>\r\n"
                             u"</Button>\r\n</Buttons>");
    // The other press waits for the next call.
    EXPECT_EQ(PollButtons(), u"<Buttons>\r\n<Button ID=\"4\">\r\n<Event Function=\"0\">Long</Event>\r\n"
                             u"<XPath><![CDATA[/Scanner/Buttons/List/Item[@ID=\"Button4\"]]]></XPath>\r\n"
                             u"</Button>\r\n</Buttons>");
    EXPECT_EQ(PollButtons(), u"null");
}

// Both objects are open on the same device path. The first poll takes the press out of the state
// they share, so the second object must answer no text at all.
TEST_F(ControlSurfaceTest, APressTakenThroughOneObjectIsGoneForAnother) {
    auto other = std::make_unique<CScannerLLD>(path);
    ASSERT_EQ(other->OpenScanner(), LLD_SUCCESS);
    Lock(*lld);
    Panel().QueueKeyEvent(0x50);
    DWORD dwState = 0;
    EXPECT_EQ(PollButton(4, &dwState), LLD_SUCCESS);
    EXPECT_EQ(dwState, 1u);
    // The first object gives up its lock before the other one takes it on the same scanner.
    lld->UnlockScanner();
    Lock(*other);
    BSTR bstrOut = nullptr;
    EXPECT_EQ(other->DoControlCode(LLD_CC_POLL_BUTTONS, nullptr, &bstrOut, nullptr, 0, nullptr, nullptr),
              LLD_SUCCESS);
    EXPECT_EQ(bstrOut, nullptr);
    other->UnlockScanner();
    other->CloseScanner();
}

// Two threads poll two scanners while the pending presses sit in one shared state. Either thread
// may report either press, so the test judges the reports of both together.
TEST_F(ControlSurfaceTest, PressesReadOnTwoScannersAtOnceAreEachReportedOnce) {
    const std::u16string otherPath =
        u"\\\\?\\usb#vid_f2c4&pid_01b3#7&core&0&twin#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
    auto otherScanner = std::make_shared<sim::SimulatedScanner>(0x01B3);
    ASSERT_TRUE(platform::AttachUsbBackend(otherPath, otherScanner));
    // The second scanner is attached and its power event set before OpenScanner is called on its
    // path.
    scannersim::ScannerPowerEvent otherPower(otherPath);
    ASSERT_TRUE(otherPower.Set());
    auto other = std::make_unique<CScannerLLD>(otherPath);
    ASSERT_EQ(other->OpenScanner(), LLD_SUCCESS);
    Lock(*lld);
    Lock(*other);
    Panel().QueueKeyEvent(0x40);                  // button 2 on this scanner
    otherScanner->GetPanel().QueueKeyEvent(0x50); // button 4 on the other

    // One vector per thread, read only after both joins, so the vectors need no lock.
    std::vector<std::u16string> reports[2];
    auto poll = [](CKRNEngineLLD* pLLD, std::vector<std::u16string>* pReports) {
        // Twenty polls are far more than the two presses need; the surplus calls would expose a
        // press that is reported twice.
        for (int i = 0; i < 20; ++i) {
            BSTR bstrOut = nullptr;
            pLLD->DoControlCode(LLD_CC_POLL_BUTTONS, nullptr, &bstrOut, nullptr, 0, nullptr, nullptr);
            if (bstrOut != nullptr) {
                pReports->emplace_back(bstrOut, SysStringLen(bstrOut));
                SysFreeString(bstrOut);
            }
        }
    };
    std::thread first(poll, lld.get(), &reports[0]);
    std::thread second(poll, other.get(), &reports[1]);
    first.join();
    second.join();
    std::vector<std::u16string> all = reports[0];
    all.insert(all.end(), reports[1].begin(), reports[1].end());
    // Exactly two reports: fewer would mean a lost press, more a repeated one.
    ASSERT_EQ(all.size(), 2u);
    // Bit 1 stands for button 2 and bit 2 for button 4, so 3 means both were seen. The same button
    // reported twice would give only 1 or 2.
    int found = 0;
    for (const std::u16string& report : all) {
        found |= report.find(u"<Button ID=\"2\">") != std::u16string::npos ? 1 : 0;
        found |= report.find(u"<Button ID=\"4\">") != std::u16string::npos ? 2 : 0;
    }
    EXPECT_EQ(found, 3);
    other->UnlockScanner();
    other->CloseScanner();
    // The object is destroyed before its backend is detached, so it does not outlive the device it
    // uses.
    other.reset();
    platform::DetachUsbBackend(otherPath);
}

TEST_F(ControlSurfaceTest, ReadingKeyEventsIsBoundedAndRestoresTheTimeout) {
    Lock(*lld);
    // Taken before the poll, to show that reading key events leaves the device timeout as it was.
    const DWORD dwTimeout = lld->DeviceTimeout();
    // 2600 presses make 260 records; one poll reads at most 256 of them.
    for (int i = 0; i < 2600; ++i) {
        Panel().QueueKeyEvent(0x50);
    }
    DWORD dwState = 0;
    EXPECT_EQ(PollButton(4, &dwState), LLD_SUCCESS);
    // Ten events fit one record, so 256 records take 2560 of the 2600 presses and leave 40 queued.
    EXPECT_EQ(Panel().QueuedKeyEvents(), 40u);
    EXPECT_EQ(lld->DeviceTimeout(), dwTimeout);
}

TEST_F(ControlSurfaceTest, AClearingEventDropsWhatTheDeviceStillQueues) {
    Lock(*lld);
    Panel().QueueKeyEvent(0x90);
    EXPECT_NE(PollButtons().find(u"<Button ID=\"4\">"), std::u16string::npos);
    // Kind 11 on button 4, then more than a record's worth of presses of button 6.
    Panel().QueueKeyEvent(0xD0);
    for (int i = 0; i < 15; ++i) {
        Panel().QueueKeyEvent(0x60);
    }
    DWORD dwState = 0;
    EXPECT_EQ(PollButton(6, &dwState), LLD_SUCCESS);
    // An empty queue after a single poll shows that the six events beyond the first record are
    // gone from the device too.
    EXPECT_EQ(Panel().QueuedKeyEvents(), 0u);
}

// Calls ApplyKeyRecord directly on a local state, so neither the device nor the shared button
// events are involved.
TEST_F(ControlSurfaceTest, AKeyRecordIsReadOnlyAsFarAsItHoldsEvents) {
    ButtonEventState state;
    KeyEvent record{};
    record.Header.byRemainAndNumEvents = 0x7F; // more events claimed than the record holds
    // Every slot of the record holds a short press of button 4, so the result depends on how many
    // slots are read and not on which.
    std::memset(record.Data.byKeyData, 0x50, sizeof(record.Data.byKeyData));
    EXPECT_FALSE(ApplyKeyRecord(state, record, 0x01B3));
    EXPECT_EQ(state.abyPending[4], BUTTON_PRESS_SHORT);
    // Ten presses of one button: the latch toggled ten times.
    EXPECT_EQ(state.abyLatch[4], 0);
    // The products with four buttons number them by their code alone and keep the function number.
    ButtonEventState four;
    // The low digit 7 would be taken as the function number on other models. Here byFunctionNumber
    // must stay 0.
    record.byPanelState = 0x87;
    record.Header.byRemainAndNumEvents = 1;
    // 0x70 is 01 11, a short press with code 3. This product stores it under button 3, while the
    // fixture's scanner reports the same byte as button 5.
    record.Data.byKeyData[0] = 0x70;
    ApplyKeyRecord(four, record, 0x01C7);
    EXPECT_EQ(four.abyPending[3], BUTTON_PRESS_SHORT);
    EXPECT_EQ(four.byFunctionNumber, 0);
}

TEST_F(ControlSurfaceTest, PollButtonChecksItsItem) {
    struct Case {
        std::u16string strXPath;
        bool bLocked;
        LLDError expected;
    };
    // The unlocked case must stay first: the loop locks the scanner at the first row that asks for
    // it and does not unlock it again.
    const Case cases[] = {
        {ButtonItem(4), false, LLD_WRONG_SEQUENCE},
        {u"/Scanner/Buttons/List/Item[@ID=\"Button99\"]", true, LLD_INVALID_XML_VALUE}, // no such item
        {kSegment, true, LLD_DRIVER_FAILURE},                                           // ID not Button<n>
        {u"/Scanner/Buttons", true, LLD_DRIVER_FAILURE},                                // no Type
        {u"not an XPath [", true, LLD_INVALID_XML_VALUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.strXPath.begin(), c.strXPath.end()));
        if (c.bLocked && lld->GetState() != ScannerState::Locked) {
            Lock(*lld);
        }
        DWORD dwState = 0;
        EXPECT_EQ(Poll(LLD_CC_POLL_BUTTON, c.strXPath, &dwState), c.expected);
    }
}

TEST_F(ControlSurfaceTest, FeedStatusButtonsAnswerInAnyOpenState) {
    // The first argument drives button 7 and the second button 8. The scanner is open but not
    // locked throughout, which the ordinary buttons would refuse.
    Panel().SetFeedButtons(false, true);
    DWORD dwState = 0;
    EXPECT_EQ(PollButton(8, &dwState), LLD_SUCCESS); // DFDStop
    EXPECT_EQ(dwState, 1u);
    EXPECT_EQ(PollButton(7, &dwState), LLD_SUCCESS); // DFDIgnore
    EXPECT_EQ(dwState, 0u);
    Panel().SetFeedButtons(true, false);
    EXPECT_EQ(PollButton(7, &dwState), LLD_SUCCESS);
    EXPECT_EQ(dwState, 1u);
}

TEST_F(ControlSurfaceTest, TheIndicatorShowsAndReportsTheFunctionNumber) {
    EXPECT_EQ(Send(LLD_CC_SET_INDICATOR, kSegment, 3), LLD_WRONG_SEQUENCE);
    Lock(*lld);
    // The display has one digit: 10 is the first value too large, while 9 with a size of 2 fails
    // on the size instead.
    EXPECT_EQ(Send(LLD_CC_SET_INDICATOR, kSegment, 10), LLD_INVALID_XML_VALUE);
    EXPECT_EQ(Send(LLD_CC_SET_INDICATOR, kSegment, 9, 2), LLD_INVALID_PARAMETER);
    EXPECT_EQ(Send(LLD_CC_SET_INDICATOR, ButtonItem(2), 9), LLD_INVALID_XML_VALUE);
    // None of the four refused calls may have reached the panel.
    EXPECT_TRUE(Panel().IndicatorWrites().empty());
    EXPECT_EQ(Send(LLD_CC_SET_INDICATOR, kSegment, 9), LLD_SUCCESS);
    ASSERT_FALSE(Panel().IndicatorWrites().empty());
    // The digit shown is in the low four bits; the other bits of the write are not checked.
    EXPECT_EQ(Panel().IndicatorWrites().back() & 0x0F, 9);

    // A key record carries the panel state along with its events, so a key event is queued to
    // bring the new function number 6 to the driver.
    Panel().SetPanelState(0x06);
    Panel().QueueKeyEvent(0x50);
    CComBSTR bstrItem(kSegment.c_str());
    DWORD dwValue = 0;
    // Two bytes cannot take a DWORD, so the call is refused. The size is set again before the
    // retry because the same variable is passed in and out.
    SIZE_T stSize = 2;
    EXPECT_EQ(lld->DoControlCode(LLD_CC_GET_INDICATOR, bstrItem, nullptr, nullptr, 0, &dwValue, &stSize),
              LLD_INVALID_PARAMETER);
    stSize = 4;
    EXPECT_EQ(lld->DoControlCode(LLD_CC_GET_INDICATOR, bstrItem, nullptr, nullptr, 0, &dwValue, &stSize),
              LLD_SUCCESS);
    EXPECT_EQ(dwValue, 6u);
    EXPECT_EQ(stSize, 4u);
}

TEST_F(ControlSurfaceTest, ControlsFeedEjectAndSwitchTheLamp) {
    Lock(*lld);
    // Clears what opening and locking sent, so the counts below cover the controls alone.
    ClearTranscript();
    // The hopper is empty: the call answers 7, and the next line shows that no load command was
    // sent.
    EXPECT_EQ(Send(LLD_CC_EXEC_CONTROL, ControlItem(u"Load1"), 1), 7);
    EXPECT_EQ(CommandCount("OBJECT POSITION load"), 0u);
    scanner->GetHopper().Load(sim::MakeSheet(sim::Bytes(16, 0x80)));
    EXPECT_EQ(Send(LLD_CC_EXEC_CONTROL, ControlItem(u"Load1"), 1), LLD_SUCCESS);
    EXPECT_EQ(CommandCount("OBJECT POSITION load"), 1u);
    EXPECT_EQ(Send(LLD_CC_EXEC_CONTROL, ControlItem(u"Eject1"), 1), LLD_SUCCESS);
    EXPECT_EQ(CommandCount("OBJECT POSITION unload"), 1u);

    // The value is the switch: 0 puts the simulated scanner to sleep and 1 wakes it.
    EXPECT_EQ(Send(LLD_CC_EXEC_CONTROL, ControlItem(u"Lamp1"), 0), LLD_SUCCESS);
    EXPECT_TRUE(scanner->GetCounters().Asleep());
    EXPECT_EQ(Send(LLD_CC_EXEC_CONTROL, ControlItem(u"Lamp1"), 1), LLD_SUCCESS);
    EXPECT_FALSE(scanner->GetCounters().Asleep());

    // Three bytes are one short of the DWORD that a control's value needs.
    EXPECT_EQ(Send(LLD_CC_EXEC_CONTROL, ControlItem(u"Lamp1"), 1, 3), LLD_INVALID_PARAMETER);
    EXPECT_EQ(Send(LLD_CC_EXEC_CONTROL, kSegment, 1), LLD_INVALID_XML_VALUE); // not a control
    EXPECT_EQ(Send(LLD_CC_EXEC_CONTROL, ControlItem(u"Nothing"), 1), LLD_INVALID_XML_VALUE);
}

TEST_F(ControlSurfaceTest, CountersResetAndThresholdsChangeOneAtATime) {
    // The cleaning threshold comes first and the replacement threshold second, which are
    // ClearRollerScanWarning and RollerScanWarning in the calls below.
    scanner->GetCounters().SetThresholds(20000, 400000);
    Lock(*lld);
    EXPECT_EQ(Send(LLD_CC_RESET_SCANNER_COUNTER, u"/KRNScanner/RollerScanCount", 5), LLD_INVALID_XML_VALUE);
    EXPECT_EQ(Send(LLD_CC_RESET_SCANNER_COUNTER, u"/KRNScanner/RollerScanCount", 0, 2),
              LLD_INVALID_PARAMETER);
    // Neither the value 5 nor the two-byte input may have caused a reset.
    EXPECT_EQ(scanner->GetCounters().ReplacementResets(), 0u);
    EXPECT_EQ(Send(LLD_CC_RESET_SCANNER_COUNTER, u"/KRNScanner/RollerScanCount", 0), LLD_SUCCESS);
    EXPECT_EQ(scanner->GetCounters().ReplacementResets(), 1u);
    EXPECT_EQ(Send(LLD_CC_RESET_SCANNER_COUNTER, u"/KRNScanner/ClearRollerScanCount", 0), LLD_SUCCESS);
    EXPECT_EQ(scanner->GetCounters().CleaningResets(), 1u);

    EXPECT_EQ(Send(LLD_CC_RESET_SCANNER_COUNTER, u"/KRNScanner/RollerScanWarning", 300000), LLD_SUCCESS);
    // The cleaning threshold keeps its 20000, which shows that the command carried the device's
    // own value back for the one not being changed.
    EXPECT_EQ(scanner->GetCounters().CleaningThreshold(), 20000u);
    EXPECT_EQ(scanner->GetCounters().ReplacementThreshold(), 300000u);
    EXPECT_EQ(Send(LLD_CC_RESET_SCANNER_COUNTER, u"/KRNScanner/ClearRollerScanWarning", 15000), LLD_SUCCESS);
    EXPECT_EQ(scanner->GetCounters().CleaningThreshold(), 15000u);
    // The other direction: the 300000 set a moment ago survives, so the driver sends the current
    // pair and not the one from the start of the test.
    EXPECT_EQ(scanner->GetCounters().ReplacementThreshold(), 300000u);

    // Neither name is among the four counters that can be written, whether or not the information
    // document has such an element.
    EXPECT_EQ(Send(LLD_CC_RESET_SCANNER_COUNTER, u"/KRNScanner/ADFCount", 0), LLD_INVALID_XML_VALUE);
    EXPECT_EQ(Send(LLD_CC_RESET_SCANNER_COUNTER, u"/KRNScanner/NoSuchCounter", 0), LLD_INVALID_XML_VALUE);
}

TEST_F(ControlSurfaceTest, ThePaperSensorBetweenPagesOnly) {
    DWORD dwState = 0;
    EXPECT_EQ(Poll(LLD_CC_POLL_SENSOR, kPaperSensor, &dwState), LLD_WRONG_SEQUENCE);
    Lock(*lld);
    EXPECT_EQ(Poll(LLD_CC_POLL_SENSOR, kPaperSensor, &dwState), LLD_SUCCESS);
    EXPECT_EQ(dwState, 0u);
    // One sheet in the hopper turns the answer from 0 to 1. It stays there, so the poll at the
    // page's end below also finds paper.
    scanner->GetHopper().Load(sim::MakeSheet(sim::Bytes(16, 0x80)));
    EXPECT_EQ(Poll(LLD_CC_POLL_SENSOR, kPaperSensor, &dwState), LLD_SUCCESS);
    EXPECT_EQ(dwState, 1u);
    // Scanning: in the middle of a page no, at a page's end yes.
    lld->SetState(ScannerState::Scanning, kBoundaryInsideSide);
    EXPECT_EQ(Poll(LLD_CC_POLL_SENSOR, kPaperSensor, &dwState), LLD_WRONG_SEQUENCE);
    lld->SetState(ScannerState::Scanning, kBoundarySheetEnd);
    EXPECT_EQ(Poll(LLD_CC_POLL_SENSOR, kPaperSensor, &dwState), LLD_SUCCESS);
    EXPECT_EQ(dwState, 1u);
    // Back to Locked, so the refusals below come from the XPath and not from the state.
    lld->SetState(ScannerState::Locked, kBoundaryJobEnd);
    // Not a polled sensor, not a sensor, no item.
    for (const std::u16string& strXPath :
         {kAdf + u"/Sensors/List/Item[@ID=\"DogEar\"]", kSegment, std::u16string(u"/Scanner/Nothing")}) {
        EXPECT_EQ(Poll(LLD_CC_POLL_SENSOR, strXPath, &dwState), LLD_INVALID_XML_VALUE);
    }
}

TEST_F(ControlSurfaceTest, TheDisplayTakesColoursImagesAndTheSplash) {
    // Text first, then background: red text on green. In the 16-bit values checked below, full red
    // is 31 << 11 = 0xF800 and green 63 is 63 << 5 = 0x07E0.
    std::array<BYTE, 6> colors{255, 0, 0, 0, 63, 0};
    std::vector<BYTE> image(PANEL_IMAGE_LENGTH, 0x5A);
    // Short input is refused before the state is looked at.
    EXPECT_EQ(lld->DoControlCode(LLD_CC_SET_LCD_COLORS, nullptr, nullptr, colors.data(), 5, nullptr, nullptr),
              LLD_INVALID_PARAMETER);
    EXPECT_EQ(lld->DoControlCode(LLD_CC_WRITE_TO_LCD, nullptr, nullptr, image.data(), image.size() - 1,
                                 nullptr, nullptr),
              LLD_INVALID_PARAMETER);
    EXPECT_EQ(lld->DoControlCode(LLD_CC_SET_LCD_COLORS, nullptr, nullptr, colors.data(), 6, nullptr, nullptr),
              LLD_WRONG_SEQUENCE);
    // The splash takes no input, so its first refusal is the one about the state.
    EXPECT_EQ(lld->DoControlCode(LLD_CC_LCD_SPLASH, nullptr, nullptr, nullptr, 0, nullptr, nullptr),
              LLD_WRONG_SEQUENCE);
    Lock(*lld);
    EXPECT_EQ(lld->DoControlCode(LLD_CC_SET_LCD_COLORS, nullptr, nullptr, colors.data(), 6, nullptr, nullptr),
              LLD_SUCCESS);
    ASSERT_TRUE(Panel().Colors().has_value());
    // The simulated panel gives its pair as background and then text, the reverse of the input
    // order.
    EXPECT_EQ(*Panel().Colors(), std::make_pair(WORD{0x07E0}, WORD{0xF800})); // background green, text red
    EXPECT_EQ(lld->DoControlCode(LLD_CC_WRITE_TO_LCD, nullptr, nullptr, image.data(), image.size(), nullptr,
                                 nullptr),
              LLD_SUCCESS);
    EXPECT_EQ(Panel().LcdImage(), sim::Bytes(image.begin(), image.end()));

    EXPECT_EQ(lld->DoControlCode(LLD_CC_LCD_SPLASH, nullptr, nullptr, nullptr, 0, nullptr, nullptr),
              LLD_SUCCESS);
    EXPECT_EQ(*Panel().Colors(), std::make_pair(WORD{0xFFFF}, WORD{0x001F})); // blue on white
    const BYTE* pbySplash = FindSplashImage();
    ASSERT_NE(pbySplash, nullptr);
    // Compared with the resource itself, so the splash image can be replaced without changing this
    // test.
    EXPECT_EQ(Panel().LcdImage(), sim::Bytes(pbySplash, pbySplash + PANEL_IMAGE_LENGTH));
}

TEST_F(ControlSurfaceTest, SessionStateChangedOnlySucceeds) {
    DWORD dwValue = 1;
    // The transcript is emptied first, so the check below proves that the notification sends no
    // command to the device.
    ClearTranscript();
    EXPECT_EQ(lld->DoControlCode(LLD_CC_SESSION_STATE_CHANGED, nullptr, nullptr, &dwValue, sizeof(dwValue),
                                 nullptr, nullptr),
              LLD_SUCCESS);
    EXPECT_TRUE(CommandNames().empty());
}

} // namespace
} // namespace lld_core_tests
