// The scanner tests' fixture: the driver laid and the simulated scanner attached at set-up, scanner objects
// made, control, lock and unlock calls made as a client makes them, the log read, and the raster memory
// manager installed.
#include "ScannerFixture.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/core/prefix.h"
#include "platform/kernel32/clock.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/apartment.h"
#include "platform/ole32/interface_id.h"
#include "platform/ole32/remote/deferred_answer.h"
#include "platform/ole32/remote/marshal_buffer.h"
#include "platform/text/unicode.h"
#include "platform/usb/backend.h"
#include "testing/stack/ModelScanner.h"
#include "testing/stack/RasterMemoryInstall.h"
#include "testing/stack/ScanLLDModule.h"
#include "testing/support/LogLevels.h"

namespace halsvc_scanner_tests {

// Drops each entry of this scanner, whatever process id it was registered with. RegisterClient
// appends without looking for an earlier entry, so a scanner registered twice is still gone after
// one call; one that was never registered changes nothing.
void TestServiceModule::UnregisterClient(CKRNHALScanner* pScanner) {
    clients.erase(std::remove_if(clients.begin(), clients.end(),
                                 [&](const auto& entry) { return entry.first == pScanner; }),
                  clients.end());
}

// Takes the scanner out of both lists, since its clients entries hold the same raw pointer and
// would otherwise outlast it. The pointer is only compared here, not followed.
void TestServiceModule::RemoveScanner(CKRNHALScanner* pScanner) {
    scanners.erase(std::remove(scanners.begin(), scanners.end(), pScanner), scanners.end());
    UnregisterClient(pScanner);
}

void SetBytes(Variant& variant, const std::vector<BYTE>& bytes) {
    // Frees what the variant held, so that one Variant can be filled several times in a test.
    VariantClear(&variant.v);
    SAFEARRAY* pArray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    void* pvData = nullptr;
    SafeArrayAccessData(pArray, &pvData);
    std::copy(bytes.begin(), bytes.end(), static_cast<BYTE*>(pvData));
    // The array must be unlocked before the variant owns it: VariantClear in ~Variant destroys it,
    // and a locked array cannot be destroyed.
    SafeArrayUnaccessData(pArray);
    variant.v.vt = VT_ARRAY | VT_UI1;
    variant.v.parray = pArray;
}

// The result is shared with the writer below, so it stays valid when the answer comes after this
// function has returned. Until then hr is empty, which is how a test tells a parked call from an
// answered one.
std::shared_ptr<SentAnswer> CallFromAnotherProcess(const platform::ComCaller& caller,
                                                   const std::function<HRESULT()>& call) {
    auto sent = std::make_shared<SentAnswer>();
    const platform::ComCallScope scope(caller, 9);
    // The function given here drops the bytes and reports success; the result reaches the test
    // through the writer instead.
    const platform::DeferrableCallScope deferrable(1, -1,
                                                   [](const std::vector<std::uint8_t>&) { return true; });
    const HRESULT hr = call();
    // Asked while the scopes above are still open. If the object took the answer over, the value
    // call returned is ignored and only the HRESULT sent later counts.
    if (std::shared_ptr<platform::DeferredAnswer> answer =
            platform::DeferrableCallScope::TakenByCurrentCall()) {
        answer->SetWriter([sent](HRESULT hrSent, platform::MarshalWriter&) {
            sent->hr = hrSent;
            return true;
        });
    } else {
        sent->hr = hr;
    }
    return sent;
}

void ScannerTest::SetUp() {
    ASSERT_TRUE(platform::SetClockSpeed(clockSpeed));
    testing_support::SetFeatureLevels(log.Log(), u"CKRNHALScannerBase Interface", 7, 7);
    ASSERT_TRUE(test_scanlld::Install(KRN_SCANLLD_MODULE)) << "scanlld.dll is not built";
    // Counts on through all tests of the process, so each gets a device path of its own: the first
    // ends in "&1", the second in "&2".
    static int instance = 0;
    const std::string number = std::to_string(++instance);
    path = test_model::ModelInterfacePath(u"7&hal&0&" + std::u16string(number.begin(), number.end()));
    scanner = std::make_shared<sim::SimulatedScanner>(test_model::kModelUsbIds.productId);
    ASSERT_TRUE(platform::AttachUsbBackend(path, scanner));
    power = std::make_unique<scannersim::ScannerPowerEvent>(path);
    ASSERT_TRUE(power->Set());
    // Filled in before the module is published on the next line, so nobody can ask it for an
    // identity that is still empty.
    module.identity = HALScannerIdentity{path, u"scanlld.dll", u""};
    SetHALServiceModule(&module);
}

void ScannerTest::TearDown() {
    // The objects go first, while the module, the power event and the device are all still in
    // place for their clean-up.
    for (IKRNHAL* pHal : objects) {
        pHal->Release();
    }
    objects.clear();
    // The module is a member of this fixture, so the global pointer must not outlive the test.
    SetHALServiceModule(nullptr);
    power.reset();
    platform::DetachUsbBackend(path);
    scanner.reset();
    if (bComInitialised) {
        CoFreeUnusedLibraries();
        CoUninitialize();
    }
    // Also undoes a speed set by a derived fixture, such as the 5 of FirmwareUpdaterTest.
    platform::SetClockSpeed(1);
}

// The reference stays with the fixture and TearDown releases it, so a test must not release the
// pointer itself. On failure the test is marked failed and gets null.
IKRNHAL* ScannerTest::MakeObject() {
    IKRNHAL* pHal = nullptr;
    EXPECT_EQ(CKRNHALScannerObject::Create(nullptr, nullptr, IID_IKRNHAL, reinterpret_cast<void**>(&pHal)),
              S_OK);
    if (pHal != nullptr) {
        objects.push_back(pHal);
    }
    return pHal;
}

// Not entered in objects: the caller owns it. One kept in a fixture member has to be reset before
// ScannerTest::TearDown, as FirmwareUpdaterTest does.
ScannerPtr ScannerTest::MakeScanner(const std::u16string& strLLDName) {
    return ScannerPtr(new CKRNHALScanner(&module, path, strLLDName, u"", false, &module.scan));
}

namespace {

// Common part of both Control overloads. A null pstrIn is passed on as a null BSTR, while a
// pointer to an empty string gives a real, empty one; a VARIANT left out is replaced by an empty
// local one.
template <class Call>
ControlAnswer ControlWith(const std::u16string* pstrIn, VARIANT* pvIn, VARIANT* pvOut, Call call) {
    Variant in;
    Variant out;
    ControlAnswer answer;
    CComBSTR bstrIn;
    if (pstrIn != nullptr) {
        bstrIn.Attach(SysAllocStringLen(pstrIn->data(), static_cast<UINT>(pstrIn->size())));
    }
    BSTR strOut = nullptr;
    answer.hr = call(bstrIn, &strOut, pvIn != nullptr ? pvIn : &in.v, pvOut != nullptr ? pvOut : &out.v);
    // Kept apart because a null and an empty output string both end up as an empty strOut.
    answer.bHasOut = strOut != nullptr;
    answer.strOut.assign(strOut, SysStringLen(strOut));
    SysFreeString(strOut);
    return answer;
}

} // namespace

ControlAnswer ScannerTest::Control(IKRNHAL* pHal, LONG lCC, const std::u16string* pstrIn, VARIANT* pvIn,
                                   VARIANT* pvOut) {
    return ControlWith(pstrIn, pvIn, pvOut, [&](BSTR strIn, BSTR* pstrOut, VARIANT* pIn, VARIANT* pOut) {
        return pHal->Control(lCC, strIn, pstrOut, pIn, pOut);
    });
}

ControlAnswer ScannerTest::Control(IKRNHALScannerBase& object, LONG lCC, const std::u16string* pstrIn,
                                   VARIANT* pvIn, VARIANT* pvOut) {
    return ControlWith(pstrIn, pvIn, pvOut, [&](BSTR strIn, BSTR* pstrOut, VARIANT* pIn, VARIANT* pOut) {
        return object.raw_Control(lCC, strIn, pstrOut, pIn, pOut);
    });
}

HRESULT ScannerTest::Lock(IKRNHAL* pHal, DWORD dwTimeout, LONG lPID) {
    // Starts at -1, so the check for 0 also fails when the call leaves the status unwritten.
    LONG lStatus = -1;
    // The process id goes first and the timeout last, the reverse of this helper's own parameters;
    // both are integers, so a swap would still compile.
    const HRESULT hr = pHal->LockScanner(lPID, &lStatus, dwTimeout);
    EXPECT_EQ(lStatus, 0);
    return hr;
}

HRESULT ScannerTest::Unlock(IKRNHAL* pHal) {
    LONG lStatus = -1;
    const HRESULT hr = pHal->UnlockScanner(&lStatus);
    EXPECT_EQ(lStatus, 0);
    return hr;
}

std::vector<std::string> ScannerTest::Lines() {
    std::vector<std::string> lines;
    for (const std::u16string& message : log.Log().Messages()) {
        lines.push_back(platform::Utf16ToUtf8(message));
    }
    return lines;
}

// Looks for a case-sensitive part of a single line in the log as it stands now; text spread over
// two lines is not found.
bool ScannerTest::Logged(const std::string& text) {
    const std::vector<std::string> lines = Lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

void ScannerTest::InstallRasterMemory() {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    // Set before the install is checked: if that fails, TearDown must still balance the
    // CoInitializeEx above, which is also due when it returned S_FALSE.
    bComInitialised = true;
    ASSERT_TRUE(test_rastermm::Install(KRN_RASTERMM_MODULE));
}

} // namespace halsvc_scanner_tests
