// The one path to the scanner: SendHALControl's results and log lines, and the lock bracket
// with its messages.
#include "PanelTestSupport.h"
#include "platform/comsupp/bstr_t.h"
#include "platform/kernel32/process/threads.h"
#include "support/xmlstore/MSXML6Root.h"
#include "testing/support/FakeLogObject.h"
#include "testing/support/LogLevels.h"

namespace cfgpanel_tests {
namespace {

using testing_support::FakeHALCall;
using testing_support::FakeKRNHAL;

// Tests here read the module's behaviour from three sides: the returned codes, the calls recorded
// by the fake HAL and the messages in m_Log. GoogleTest builds a new fixture object for each test,
// so each starts with its own log object.
class HALAccess : public ::testing::Test {
protected:
    // The log levels are set before a test makes its module, so they already hold when the module
    // first logs.
    void SetUp() override {
        PanelApplication();
        testing_support::SetFeatureLevels(m_Log.Log(), u"Scanner Driver UI", 7, 0);
    }

    // rfind with position 0 can match only at the start of a message, so text after the prefix is
    // free to vary. An empty prefix would match any message.
    bool Logged(const std::u16string& strPrefix) {
        for (const std::u16string& strMessage : m_Log.Log().Messages()) {
            if (strMessage.rfind(strPrefix, 0) == 0) {
                return true;
            }
        }
        return false;
    }

    testing_support::ScopedFakeLog m_Log;
};

TEST_F(HALAccess, WithoutAHALEveryCallAnswersNoInterface) {
    ModuleProbe module;
    BSTR strOut = nullptr;
    EXPECT_EQ(module.SendHALControl(KRNHAL_CC_GET_SUPPORTED, nullptr, &strOut, nullptr, nullptr),
              E_NOINTERFACE);
    // On this path the output pointer is left as it was, so there is nothing to free.
    EXPECT_EQ(strOut, nullptr);
    EXPECT_FALSE(Logged(u"SendHALControl Exception caught"));

    // Made before the locked call so that the box shown during it is recorded.
    MessageBoxAnswerer boxes;
    const LockedControlResult result =
        module.ControlUnderLock(KRNHAL_CC_CONTROL, u"//Item[@ID=\"Lamp1\"]", 0);
    EXPECT_FALSE(result.bLocked);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].strTitle, QStringLiteral("Error Occurred"));
    EXPECT_EQ(boxes.Boxes()[0].strText, QStringLiteral("No connection with device"));
    EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Critical);
}

TEST_F(HALAccess, StatusCodesPassAndARaisedErrorIsCaughtAndLogged) {
    FakeHAL hal;
    ModuleProbe module;
    module.setModule_Instance(hal.Dispatch());
    // Drops whatever attaching the HAL has recorded. The final count of 4 is then one
    // GET_SUPPORTED call plus three STATUS calls.
    hal->ClearCalls();

    BSTR strOut = nullptr;
    EXPECT_EQ(module.SendHALControl(KRNHAL_CC_GET_SUPPORTED, nullptr, &strOut, nullptr, nullptr), S_OK);
    EXPECT_EQ(TextAt(std::u16string(BstrView(strOut)), u"/Scanner/WIA/Enum/Value[@IsCurrent=\"true\"]"),
              u"FALSE");
    // The caller owns the returned string; the check above has already made its own copy of the
    // text.
    SysFreeString(strOut);

    struct Case {
        HRESULT hrAnswer;
        bool bErrorLine;
    };
    // The two KRNHAL codes come back without an error line. E_ACCESSDENIED, 0x80070005, is logged
    // as an exception, yet the caller still receives the same code.
    for (const Case& c :
         {Case{KRNHAL_E_BUSY, false}, Case{KRNHAL_E_LLD_FAILED, false}, Case{E_ACCESSDENIED, true}}) {
        // Without this, an error line from an earlier case could satisfy a later one.
        m_Log.Log().Clear();
        hal->AnswerWith(KRNHAL_CC_STATUS, c.hrAnswer);
        EXPECT_EQ(module.SendHALControl(KRNHAL_CC_STATUS, nullptr, nullptr, nullptr, nullptr), c.hrAnswer);
        EXPECT_EQ(Logged(u"SendHALControl Exception caught. Error = 0x80070005"), c.bErrorLine);
    }
    // The HAL always received five valid arguments.
    EXPECT_EQ(hal->Calls().size(), 4u);
}

// Passing null for the output pointer tells SendHALControl that the caller won't take the XML, so
// it has to dispose of the string itself.
TEST_F(HALAccess, OutputNobodyAskedForIsLoggedAndFreed) {
    FakeHAL hal;
    ModuleProbe module;
    module.setModule_Instance(hal.Dispatch());
    hal->OutputFor(KRNHAL_CC_SET_CURRENT, u"<Result><ErrorCode>0</ErrorCode></Result>");
    // The wrapper keeps ownership of the string; GetBSTR only lends the pointer, so the wrapper
    // must live through the call.
    _bstr_t bstrDocument(hal->Supported().c_str());
    EXPECT_EQ(module.SendHALControl(KRNHAL_CC_SET_CURRENT, bstrDocument.GetBSTR(), nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_TRUE(Logged(u"SendHALControl losing orphaned XML output: <Result>"));
}

TEST_F(HALAccess, LockBracketRunsTheControlBetweenLockAndUnlock) {
    FakeHAL hal;
    ModuleProbe module;
    module.setModule_Instance(hal.Dispatch());
    hal->ClearCalls();
    MessageBoxAnswerer boxes;

    const LockedControlResult result =
        module.ControlUnderLock(KRNHAL_CC_RESET_SCANNER_COUNTER, u"/KRNScanner/RollerScanCount", 0);
    EXPECT_TRUE(result.bLocked);
    EXPECT_EQ(result.hrControl, S_OK);
    EXPECT_EQ(result.hrUnlock, S_OK);
    EXPECT_TRUE(boxes.Boxes().empty());
    // This is a reference to the fake's own list, not a copy: after ClearCalls below its old
    // entries are gone, which is why the second half asks for Calls() again.
    const std::vector<FakeHALCall>& calls = hal->Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, FakeHALCall::Lock);
    // The lock is taken in the name of the calling process. The cast is needed because the process
    // id is unsigned and the recorded field is a LONG.
    EXPECT_EQ(calls[0].lPID, static_cast<LONG>(GetCurrentProcessId()));
    EXPECT_EQ(calls[0].dwTimeout, 5000u);
    EXPECT_EQ(calls[1].lCode, KRNHAL_CC_RESET_SCANNER_COUNTER);
    EXPECT_EQ(calls[1].strXMLIn, u"/KRNScanner/RollerScanCount");
    // The last argument of ControlUnderLock travels as an unsigned 32-bit variant; the second call
    // below shows its value, 1, arriving in ulValueIn.
    EXPECT_EQ(calls[1].vtIn, VT_UI4);
    EXPECT_EQ(calls[2].kind, FakeHALCall::Unlock);

    // A failed control call still unlocks; the operation decides what to show.
    hal->ClearCalls();
    // Only the control code is made to fail, so the lock before it and the unlock after it still
    // succeed and the count is again 3.
    hal->AnswerWith(KRNHAL_CC_CONTROL, E_FAIL);
    const LockedControlResult failed =
        module.ControlUnderLock(KRNHAL_CC_CONTROL, u"//Item[@ID=\"Lamp1\"]", 1);
    EXPECT_EQ(failed.hrControl, E_FAIL);
    ASSERT_EQ(hal->Calls().size(), 3u);
    EXPECT_EQ(hal->Calls()[1].ulValueIn, 1u);
    EXPECT_EQ(hal->Calls()[2].kind, FakeHALCall::Unlock);
}

TEST_F(HALAccess, AFailedLockShowsWhyAndSendsNothing) {
    struct Case {
        HRESULT hrLock;
        const char* pszText;
    };
    // Only the busy code has a text of its own. E_FAIL stands for other failures here and gets the
    // same text as KRNHAL_E_LLD_FAILED.
    for (const Case& c : {Case{KRNHAL_E_BUSY, "The scanner is in use by another application"},
                          Case{KRNHAL_E_LLD_FAILED, "No connection with device"},
                          Case{E_FAIL, "No connection with device"}}) {
        FakeHAL hal;
        ModuleProbe module;
        module.setModule_Instance(hal.Dispatch());
        hal->ClearCalls();
        // kLockCall takes the place of a control code, so the prepared answer applies to the lock
        // itself.
        hal->AnswerWith(FakeKRNHAL::kLockCall, c.hrLock);
        MessageBoxAnswerer boxes;
        EXPECT_FALSE(module.ControlUnderLock(KRNHAL_CC_CONTROL, u"//Item[@ID=\"Lamp1\"]", 0).bLocked);
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.pszText;
        EXPECT_EQ(boxes.Boxes()[0].strText, QString::fromLatin1(c.pszText));
        EXPECT_EQ(boxes.Boxes()[0].strTitle, QStringLiteral("Error Occurred"));
        // Only the lock: no control code and no unlock.
        ASSERT_EQ(hal->Calls().size(), 1u);
        EXPECT_EQ(hal->Calls()[0].kind, FakeHALCall::Lock);
    }
}

} // namespace
} // namespace cfgpanel_tests
