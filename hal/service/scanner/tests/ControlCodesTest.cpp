// The control-code table against the driver: what each code answers, and what it refuses.
#include "ScannerFixture.h"

#include "interfaces/KRNHAL.h"
#include "platform/text/unicode.h"

namespace halsvc_scanner_tests {
namespace {

// One row of the table that OpenedObjectAnswersTheDriverCodes sends through Control. The HRESULT
// is compared exactly, while the answer text need only contain pszOutHolds somewhere, so
// device-dependent content can vary.
struct CodeCase {
    const char* name;
    LONG lCC;
    HRESULT hrExpected;
    // A text the answer must hold; null when the code answers no text.
    const char16_t* pszOutHolds;
};

// Failure messages go out as narrow text, so UTF-16 answers are converted before they are
// streamed.
std::string Utf8(const std::u16string& text) {
    return platform::Utf16ToUtf8(text);
}

// Open and lock come first because the rows are meant for a connected object that holds its
// device. Both are ASSERTs: without them each later answer would only reflect the missing
// connection.
TEST_F(ScannerTest, OpenedObjectAnswersTheDriverCodes) {
    IKRNHAL* pHal = MakeObject();
    ASSERT_EQ(Control(pHal, KRNHAL_CC_OPEN).hr, S_OK);
    ASSERT_EQ(Lock(pHal), S_OK);
    const CodeCase cases[] = {
        {"GET_SCANNERS", KRNHAL_CC_GET_SCANNERS, S_OK, u"<DeviceList"},
        {"INFO", KRNHAL_CC_INFO, S_OK, u"<KRNScanner"},
        {"GET_SUPPORTED", KRNHAL_CC_GET_SUPPORTED, S_OK, u"<Scanner"},
        {"GET_CURRENT", KRNHAL_CC_GET_CURRENT, S_OK, u"<Scanner"},
        {"GET_CURRENT with value and flags", 0x0100FF07, S_OK, u"<Scanner"},
        {"RESET_SETTINGS", KRNHAL_CC_RESET_SETTINGS, S_OK, u"<Scanner"},
        {"GET_FIRMWARE_VERSION", KRNHAL_CC_GET_FIRMWARE_VERSION, S_OK, u""},
        {"CANCEL_OPERATION", KRNHAL_CC_CANCEL_OPERATION, S_OK, nullptr},
        {"POLL_BUTTONS (no press)", KRNHAL_CC_POLL_BUTTONS, S_OK, u""},
        {"START_CALIBRATION (not implemented by the driver)", KRNHAL_CC_START_CALIBRATION,
         KRNHAL_E_LLD_FAILED, nullptr},
        {"START_CLEANING (not implemented by the driver)", KRNHAL_CC_START_CLEANING, KRNHAL_E_LLD_FAILED,
         nullptr},
        {"WRITE_FIRMWARE without an image", KRNHAL_CC_WRITE_FIRMWARE, KRNHAL_E_LLD_FAILED, nullptr},
        {"code 1", 1, S_OK, nullptr},
        {"code 2", 2, S_OK, nullptr},
        {"code 36", 36, S_OK, nullptr},
        {"code 255", 255, S_OK, nullptr},
        {"non-standard code", static_cast<LONG>(0x80000007), E_NOTIMPL, nullptr},
    };
    // The rows run in order on one object, so whatever a code changes is still in place for the
    // rows after it. EXPECT lets the loop go on after a mismatch, and the row's name tells which
    // code failed.
    for (const CodeCase& c : cases) {
        const ControlAnswer answer = Control(pHal, c.lCC);
        EXPECT_EQ(answer.hr, c.hrExpected) << c.name;
        if (c.pszOutHolds != nullptr) {
            EXPECT_NE(answer.strOut.find(c.pszOutHolds), std::u16string::npos)
                << c.name << ": " << Utf8(answer.strOut);
        }
    }
    // Shows how a code is split: 0x0100FF07 is code 0x07 in the low byte, value 0x00FF in the two
    // middle bytes and flags 0x01 in the top byte. The row still answers as a plain GET_CURRENT.
    // 0x80000007 has the same low byte, but its top bit makes it non-standard, and it gets
    // E_NOTIMPL.
    EXPECT_TRUE(Logged("STANDARD CONTROL CODE: CC: 0x07, Flags: 0x01, Value: 0x00FF"));
    EXPECT_TRUE(Logged("KRNHAL_CC_INFO: \"<KRNScanner"));
    EXPECT_TRUE(Logged("KRNHAL_CC_START_CALIBRATION Failed: \"<Result>"));

    // The settings go back as they came.
    const std::u16string current = Control(pHal, KRNHAL_CC_GET_CURRENT).strOut;
    EXPECT_EQ(Control(pHal, KRNHAL_CC_SET_CURRENT, &current).hr, S_OK);

    // 0xEEEE is a marker: if the call returned S_OK without writing a status, the marker would
    // still be there and the check below would fail.
    Variant status(VT_UI4, 0xEEEE);
    EXPECT_EQ(Control(pHal, KRNHAL_CC_STATUS, nullptr, nullptr, &status.v).hr, S_OK);
    EXPECT_NE(status.v.ulVal, 0xEEEEu);
    EXPECT_EQ(status.v.vt, VT_UI4);

    // Both kinds are acceptable here, so the call gets past the type checks and the failure is the
    // driver's, KRNHAL_E_LLD_FAILED. With a wrong kind the same code answers E_INVALIDARG or
    // E_FAIL, as the table in ArgumentsOfTheWrongKindAreRefusedWithoutADriverCall shows.
    Variant in(VT_UI4, 0);
    Variant out(VT_I4, 7);
    EXPECT_EQ(Control(pHal, KRNHAL_CC_GET_CALIBRATION_STATUS, nullptr, &in.v, &out.v).hr,
              KRNHAL_E_LLD_FAILED);
}

// The counter's path travels as the input text and its new value as a VT_UI4 input. Which values
// pass depends on the counter: RollerScanCount takes 0 but not 5, RollerScanWarning takes 50000,
// and SerialNumber cannot be reset even to 0.
TEST_F(ScannerTest, CountersResetThroughTheLockedConnection) {
    IKRNHAL* pHal = MakeObject();
    ASSERT_EQ(Control(pHal, KRNHAL_CC_OPEN).hr, S_OK);
    ASSERT_EQ(Lock(pHal), S_OK);
    struct Case {
        const char16_t* pszPath;
        ULONG ulValue;
        HRESULT hrExpected;
    } const cases[] = {
        {u"/KRNScanner/RollerScanCount", 0, S_OK},
        {u"/KRNScanner/RollerScanWarning", 50000, S_OK},
        {u"/KRNScanner/RollerScanCount", 5, KRNHAL_E_LLD_FAILED},
        {u"/KRNScanner/SerialNumber", 0, KRNHAL_E_LLD_FAILED},
    };
    for (const Case& c : cases) {
        const std::u16string counter(c.pszPath);
        Variant value(VT_UI4, c.ulValue);
        EXPECT_EQ(Control(pHal, KRNHAL_CC_RESET_SCANNER_COUNTER, &counter, &value.v).hr, c.hrExpected)
            << Utf8(counter) << " " << c.ulValue;
    }
    // S_OK alone would not prove that the value arrived, so the counter is read back from the
    // device's own information. The refused rows come after the 50000 and must not have disturbed
    // it.
    const std::u16string info = Control(pHal, KRNHAL_CC_INFO).strOut;
    EXPECT_NE(info.find(u"<RollerScanWarning>50000</RollerScanWarning>"), std::u16string::npos) << Utf8(info);
}

// Two refusals are told apart in the table: an out VARIANT of the wrong kind gives E_INVALIDARG,
// an in VARIANT of the wrong kind gives E_FAIL. Neither is KRNHAL_E_LLD_FAILED, the answer for a
// failure in the driver.
TEST_F(ScannerTest, ArgumentsOfTheWrongKindAreRefusedWithoutADriverCall) {
    IKRNHAL* pHal = MakeObject();
    ASSERT_EQ(Control(pHal, KRNHAL_CC_OPEN).hr, S_OK);
    ASSERT_EQ(Lock(pHal), S_OK);
    // Passed with each row, so that a refusal cannot be put down to a missing input text.
    const std::u16string xpath = u"//Item[@ID=\"Lamp1\"]";
    struct Case {
        const char* name;
        LONG lCC;
        VARTYPE vtIn;
        VARTYPE vtOut;
        HRESULT hrExpected;
    } const cases[] = {
        {"POLL_SENSOR into VT_EMPTY", KRNHAL_CC_POLL_SENSOR, VT_EMPTY, VT_EMPTY, E_INVALIDARG},
        {"POLL_BUTTON into VT_EMPTY", KRNHAL_CC_POLL_BUTTON, VT_EMPTY, VT_EMPTY, E_INVALIDARG},
        {"STATUS into VT_BSTR", KRNHAL_CC_STATUS, VT_EMPTY, VT_I2, E_INVALIDARG},
        {"GET_CALIBRATION_STATUS into VT_EMPTY", KRNHAL_CC_GET_CALIBRATION_STATUS, VT_UI4, VT_EMPTY,
         E_INVALIDARG},
        {"GET_CLEANING_STATUS into VT_I8", KRNHAL_CC_GET_CLEANING_STATUS, VT_UI4, VT_I8, E_INVALIDARG},
        {"GET_CALIBRATION_STATUS from VT_I4", KRNHAL_CC_GET_CALIBRATION_STATUS, VT_I4, VT_I4, E_FAIL},
        {"CONTROL from VT_I4", KRNHAL_CC_CONTROL, VT_I4, VT_EMPTY, E_FAIL},
        {"RESET_SCANNER_COUNTER from VT_EMPTY", KRNHAL_CC_RESET_SCANNER_COUNTER, VT_EMPTY, VT_EMPTY, E_FAIL},
        {"SET_LCD_COLORS from VT_UI4", KRNHAL_CC_SET_LCD_COLORS, VT_UI4, VT_EMPTY, E_FAIL},
        {"WRITE_TO_LCD from VT_UI4", KRNHAL_CC_WRITE_TO_LCD, VT_UI4, VT_EMPTY, E_FAIL},
        {"PASS_THROUGH from VT_UI4", KRNHAL_CC_PASS_THROUGH, VT_UI4, VT_EMPTY, E_FAIL},
        {"SET_PROCESS_ID from VT_I4", KRNHAL_CC_SET_PROCESS_ID, VT_I4, VT_EMPTY, E_FAIL},
        {"DISABLE_BUTTON_THREAD from VT_I4", KRNHAL_CC_DISABLE_BUTTON_THREAD, VT_I4, VT_EMPTY, E_FAIL},
    };
    for (const Case& c : cases) {
        Variant in(c.vtIn, 1);
        Variant out(c.vtOut, 0);
        EXPECT_EQ(Control(pHal, c.lCC, &xpath, &in.v, &out.v).hr, c.hrExpected) << c.name;
        // A refused call must leave the caller's out VARIANT with the type it came with.
        EXPECT_EQ(out.v.vt, c.vtOut) << c.name;
    }
    EXPECT_TRUE(Logged("KRNHAL_CC_SET_PROCESS_ID Failed: incorrect type for Process Id"));
    // DISABLE_BUTTON_THREAD with a VT_I4 process id was refused, so it must not have registered a
    // client. With VT_UI4 the same code adds one entry.
    EXPECT_TRUE(module.clients.empty());

    // A byte array that does not start at index 0 is no byte argument.
    Variant offset;
    // The type and the array are set by hand to get a lower bound of 1: the four elements have
    // indices 1 to 4. The type is the right one, so only the bound can cause the refusal.
    offset.v.vt = VT_ARRAY | VT_UI1;
    offset.v.parray = SafeArrayCreateVector(VT_UI1, 1, 4);
    EXPECT_EQ(Control(pHal, KRNHAL_CC_WRITE_TO_LCD, nullptr, &offset.v).hr, E_FAIL);

    // These calls go to the interface itself so that one required pointer at a time can be null:
    // the out string, then the in VARIANT, then the out VARIANT. strOut must stay null, since a
    // refused call may not leave the caller a string to free.
    BSTR strOut = nullptr;
    Variant in;
    Variant out;
    EXPECT_EQ(pHal->Control(KRNHAL_CC_INFO, nullptr, nullptr, &in.v, &out.v), E_FAIL);
    EXPECT_EQ(pHal->Control(KRNHAL_CC_INFO, nullptr, &strOut, nullptr, &out.v), E_FAIL);
    EXPECT_EQ(pHal->Control(KRNHAL_CC_INFO, nullptr, &strOut, &in.v, nullptr), E_FAIL);
    EXPECT_EQ(strOut, nullptr);
    // The object keeps serving.
    EXPECT_EQ(Control(pHal, KRNHAL_CC_INFO).hr, S_OK);
}

TEST_F(ScannerTest, CodesBeforeOpenAnswerWithoutAConnection) {
    IKRNHAL* pHal = MakeObject();
    // The marker shows that the failing call still writes: the status is set to 0, not left at
    // 0xEEEE.
    Variant status(VT_UI4, 0xEEEE);
    EXPECT_EQ(Control(pHal, KRNHAL_CC_STATUS, nullptr, nullptr, &status.v).hr, E_FAIL);
    EXPECT_EQ(status.v.ulVal, 0u);
    EXPECT_TRUE(Logged("KRNHAL_CC_STATUS: Scanner is not opened"));
    // Without a connection INFO fails differently from STATUS: it answers KRNHAL_E_LLD_FAILED and
    // logs a <Result> text, where STATUS answers E_FAIL with a message that the scanner is not
    // opened.
    EXPECT_EQ(Control(pHal, KRNHAL_CC_INFO).hr, KRNHAL_E_LLD_FAILED);
    EXPECT_TRUE(Logged("KRNHAL_CC_INFO Failed: \"<Result>"));
    // The device list needs no connection.
    EXPECT_EQ(Control(pHal, KRNHAL_CC_GET_SCANNERS).hr, S_OK);
    // Close and unlock succeed on an object that was never opened, so a client may clean up
    // without tracking how far it got.
    EXPECT_EQ(Control(pHal, KRNHAL_CC_CLOSE).hr, S_OK);
    EXPECT_EQ(Unlock(pHal), S_OK);
}

TEST_F(ScannerTest, PassThroughCarriesTheDeviceDataInAByteArray) {
    IKRNHAL* pHal = MakeObject();
    ASSERT_EQ(Control(pHal, KRNHAL_CC_OPEN).hr, S_OK);
    ASSERT_EQ(Lock(pHal), S_OK);
    // INQUIRY, 18 bytes from the device.
    const std::u16string inquiry = u"0x00000001 0x00000006 0x00000012 0x12 0x00 0x00 0x00 0x12 0x00 ";
    Variant in;
    // No data goes to the device, yet an empty byte array is still passed: an input of another
    // kind, such as VT_UI4, is refused with E_FAIL.
    SetBytes(in, {});
    Variant out;
    ControlAnswer answer = Control(pHal, KRNHAL_CC_PASS_THROUGH, &inquiry, &in.v, &out.v);
    ASSERT_EQ(answer.hr, S_OK);
    // This must be an ASSERT, because the next lines follow parray, which is a valid pointer only
    // when the VARIANT holds an array.
    ASSERT_EQ(out.v.vt, VT_ARRAY | VT_UI1);
    // The third word of the request, 0x00000012, asks for 18 bytes. The device may send fewer, so
    // the count is checked as a range from 1 to 18.
    EXPECT_GT(out.v.parray->rgsabound[0].cElements, 0u);
    EXPECT_LE(out.v.parray->rgsabound[0].cElements, 18u);

    // The HRESULT tells who refused. The size 0xFFFFFFF0, almost 4 GiB, gets E_INVALIDARG, while
    // texts that are missing, too short or not parsable get KRNHAL_E_LLD_FAILED.
    struct Case {
        const char* name;
        const char16_t* pszText;
        HRESULT hrExpected;
    } const cases[] = {
        {"fewer than three words", u"0x00000001 0x00000006", KRNHAL_E_LLD_FAILED},
        {"no text", nullptr, KRNHAL_E_LLD_FAILED},
        {"data beyond what the service carries",
         u"0x00000001 0x00000006 0xFFFFFFF0 0x12 0x00 0x00 0x00 0x12 0x00 ", E_INVALIDARG},
        {"a command the driver cannot parse", u"0x00000001 0x00000000 0x00000012 ", KRNHAL_E_LLD_FAILED},
    };
    for (const Case& c : cases) {
        // A u16string cannot be built from a null pointer, so the "no text" row gets an empty
        // string here and the call below passes nullptr in its place.
        const std::u16string text = c.pszText != nullptr ? c.pszText : u"";
        Variant bytes;
        SetBytes(bytes, {});
        Variant answerBytes;
        EXPECT_EQ(Control(pHal, KRNHAL_CC_PASS_THROUGH, c.pszText != nullptr ? &text : nullptr, &bytes.v,
                          &answerBytes.v)
                      .hr,
                  c.hrExpected)
            << c.name;
    }
    // One VARIANT may not serve as both input and output, even when the request is otherwise the
    // one that succeeded above.
    Variant same;
    SetBytes(same, {});
    EXPECT_EQ(Control(pHal, KRNHAL_CC_PASS_THROUGH, &inquiry, &same.v, &same.v).hr, E_INVALIDARG);
    EXPECT_EQ(Control(pHal, KRNHAL_CC_INFO).hr, S_OK);
}

// Neither an open nor a lock comes first: these codes only record who the client is, so they work
// on an object without a connection.
TEST_F(ScannerTest, ProcessIdentityCodesRecordTheProcess) {
    IKRNHAL* pHal = MakeObject();
    ASSERT_EQ(module.scanners.size(), 1u);
    CKRNHALScanner* pScanner = module.scanners.front();
    Variant pid(VT_UI4, 1234);
    EXPECT_EQ(Control(pHal, KRNHAL_CC_SET_PROCESS_ID, nullptr, &pid.v).hr, S_OK);
    EXPECT_EQ(pScanner->GetOwnerProcessId(), 1234u);
    // A wrong kind is refused before anything is stored: the owner stays 1234 and does not become
    // 99.
    Variant wrong(VT_I4, 99);
    EXPECT_EQ(Control(pHal, KRNHAL_CC_SET_PROCESS_ID, nullptr, &wrong.v).hr, E_FAIL);
    EXPECT_EQ(pScanner->GetOwnerProcessId(), 1234u);

    // Disabling adds a pair of scanner and process id to module.clients. Enabling takes the entry
    // out again and needs no process id.
    EXPECT_EQ(Control(pHal, KRNHAL_CC_DISABLE_BUTTON_THREAD, nullptr, &pid.v).hr, S_OK);
    ASSERT_EQ(module.clients.size(), 1u);
    EXPECT_EQ(module.clients.front().first, pScanner);
    EXPECT_EQ(module.clients.front().second, 1234u);
    EXPECT_EQ(Control(pHal, KRNHAL_CC_ENABLE_BUTTON_THREAD).hr, S_OK);
    EXPECT_TRUE(module.clients.empty());
}

} // namespace
} // namespace halsvc_scanner_tests
