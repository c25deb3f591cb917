// Loading the laid module, starting the simulator program and calling Control and Read.
#include "ModuleSession.h"

#include "interfaces/ScanLLDControlCodes.h"
#include "platform/text/unicode.h"

namespace scanlld_module_tests {
namespace {

// Gives the module tests their session: it installs and loads the module, starts a simulator that
// announces its device path, and wraps Control in calls that return plain values. Call is the
// centre, as the open, lock, close, text and status helpers go through it and inherit its string
// handling. The order is load, Serve, Open, Lock, and the teardown runs it backwards. The counter
// here outlives the single test, so simulators started later in the process get new instance
// names.
int g_instance = 0;

} // namespace

void ModuleTest::SetUp() {
    // The install must come first, since the loading below expects the module in its place.
    ASSERT_TRUE(test_scanlld::Install(KRN_SCANLLD_MODULE)) << "scanlld.dll is not built";
    module = std::make_unique<test_scanlld::LoadedModule>();
    ASSERT_TRUE(module->IsLoaded());
}

void ModuleTest::TearDown() {
    // The module goes before the simulator, so the device is still served while the module
    // unloads.
    module.reset();
    simulator.reset();
}

std::u16string ModuleTest::Serve(const std::vector<std::string>& options) {
    const std::string instance = "7&MOD&0&" + std::to_string(++g_instance);
    std::vector<std::string> arguments = {"--pid", "01B3", "--instance", instance, "--power-event"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    // An earlier simulator still held here is destroyed only after the new one has been
    // constructed; their instance names differ.
    simulator = std::make_unique<test_simulator::Simulator>(KRN_SCANNERSIM, arguments);
    const std::optional<std::string> ready = simulator->ReadyLine();
    if (!ready) {
        ADD_FAILURE() << "the simulator did not come up";
        return {};
    }
    devicePath = platform::Utf8ToUtf16(*ready);
    return devicePath;
}

void ModuleTest::Unplug() {
    simulator->CloseInput();
    // Closing its input is what ends the simulator; an exit code other than 0 fails the test.
    EXPECT_EQ(simulator->Wait(), 0);
}

Outcome ModuleTest::Call(void* pvHandle, DWORD dwCode, const std::u16string* pstrIn, bool bWantOut, void* pIn,
                         SIZE_T stSizeIn, void* pOut, SIZE_T* pstSizeOut) {
    Outcome outcome;
    BSTR strIn =
        pstrIn != nullptr ? SysAllocStringLen(pstrIn->data(), static_cast<UINT>(pstrIn->size())) : nullptr;
    BSTR strOut = nullptr;
    BSTR strResult = nullptr;
    outcome.iReturn = module->Control(pvHandle, dwCode, strIn, bWantOut ? &strOut : nullptr, pIn, stSizeIn,
                                      pOut, pstSizeOut, &strResult);
    // SysStringLen gives 0 for a null BSTR, so a string the call left null becomes an empty one.
    // The copies must be made before the strings are freed below.
    outcome.strResult.assign(strResult, SysStringLen(strResult));
    outcome.bHasOut = strOut != nullptr;
    outcome.strOut.assign(strOut, SysStringLen(strOut));
    SysFreeString(strIn);
    SysFreeString(strOut);
    SysFreeString(strResult);
    const std::u16string code = ElementText(outcome.strResult, u"ErrorCode");
    // The code is decimal in the text, so 32774 compares equal to 0x8006. A Result without a code
    // gives -1, which no driver code uses.
    outcome.lCode = code.empty() ? -1 : static_cast<LONG>(std::stol(platform::Utf16ToUtf8(code)));
    return outcome;
}

void* ModuleTest::Open(const std::u16string& path, LONG lExpected) {
    void* handle = nullptr;
    SIZE_T stSize = sizeof(handle);
    const Outcome outcome = Call(nullptr, LLD_CC_OPEN_SCANNER, &path, false, nullptr, 0, &handle, &stSize);
    EXPECT_EQ(outcome.lCode, lExpected) << platform::Utf16ToUtf8(outcome.strResult);
    // Size and return value are checked only after a successful open; a test that expects a
    // refusal passes its code as lExpected.
    if (outcome.lCode == 0) {
        EXPECT_EQ(stSize, 8u);
        EXPECT_EQ(outcome.iReturn, 1);
    }
    return handle;
}

LONG ModuleTest::Lock(void* pvHandle, DWORD dwTimeout) {
    return Call(pvHandle, LLD_CC_LOCK_SCANNER, nullptr, false, &dwTimeout, sizeof(dwTimeout)).lCode;
}

LONG ModuleTest::Close(void* pvHandle) {
    return Call(pvHandle, LLD_CC_CLOSE_SCANNER).lCode;
}

std::u16string ModuleTest::Text(void* pvHandle, DWORD dwCode) {
    const Outcome outcome = Call(pvHandle, dwCode, nullptr, true);
    EXPECT_EQ(outcome.lCode, 0) << std::hex << dwCode << " " << platform::Utf16ToUtf8(outcome.strResult);
    return outcome.strOut;
}

DWORD ModuleTest::Status(void* pvHandle) {
    DWORD dwStatus = 0xEEEE;
    // The preset 0xEEEE shows up in the caller's comparison if the call leaves the output
    // unwritten.
    SIZE_T stSize = sizeof(dwStatus);
    EXPECT_EQ(Call(pvHandle, LLD_CC_GET_STATUS, nullptr, false, nullptr, 0, &dwStatus, &stSize).lCode, 0);
    return dwStatus;
}

void LockedModuleTest::SetUp() {
    ModuleTest::SetUp();
    ASSERT_FALSE(Serve().empty());
    handle = Open(devicePath);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(Lock(handle), 0);
}

void LockedModuleTest::TearDown() {
    if (handle != nullptr) {
        // Unlock and close need the loaded module, so they run before the base teardown. Their
        // codes are not checked, as a test may already have released the scanner.
        Call(handle, LLD_CC_UNLOCK_SCANNER);
        Close(handle);
    }
    ModuleTest::TearDown();
}

std::string LockedModuleTest::Ask(const std::string& command) {
    // A missing answer becomes a text that no expected reply matches, so the comparison fails and
    // shows it.
    return simulator->Ask(command).value_or("no answer");
}

} // namespace scanlld_module_tests
