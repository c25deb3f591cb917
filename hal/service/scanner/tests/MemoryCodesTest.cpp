// Raster blocks made for a client and the client file mappings the object keeps.
#include "ScannerFixture.h"

#include <unistd.h>

#include "hal/service/scanner/control/HALLimits.h"
#include "interfaces/KRNHAL.h"
#include "platform/ole32/remote/call_context.h"
#include "platform/text/format.h"
#include "platform/text/unicode.h"

namespace halsvc_scanner_tests {
namespace {

// An account other than the test's own.
std::uint32_t OtherAccount() {
    // The id only has to differ from the effective user id of the test process, so 65533 is used
    // when the test itself runs as 65534.
    return ::geteuid() == 65534 ? 65533 : 65534;
}

// The name goes into the markup unescaped, so it must hold no XML special characters. With
// bWithSize false the ReqSize element is left out, which the object must refuse as E_INVALIDARG.
std::u16string Parameters(const std::u16string& name, bool bWithSize = true) {
    return u"<Parameters><MMFName>" + name + u"</MMFName>" + (bWithSize ? u"<ReqSize>4096</ReqSize>" : u"") +
           u"</Parameters>";
}

// A named section of the test's, as a client makes the buffer it names.
HANDLE MakeSection(const std::u16string& name) {
    // INVALID_HANDLE_VALUE asks for a section with no file behind it, found by its name alone. Its
    // 4096 bytes match the ReqSize that Parameters writes. The caller owns the handle and has to
    // close it.
    HANDLE hSection =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
    // An ASSERT cannot stand in a function that returns a value. A null handle therefore goes back
    // to the test after the failure is recorded.
    EXPECT_NE(hSection, nullptr);
    return hSection;
}

TEST_F(ScannerTest, RasterBlocksAreMadeForTheClientAndNamed) {
    InstallRasterMemory();
    IKRNHAL* pHal = MakeObject();
    // 1048576 bytes in blocks of 262144 make the four blocks counted below.
    const std::u16string request =
        u"<Allocate><MemSize>1048576</MemSize><BlockSize>262144</BlockSize></Allocate>";
    const ControlAnswer answer = Control(pHal, KRNHAL_CC_ALLOCATE_RBLOCKS, &request);
    ASSERT_EQ(answer.hr, S_OK);
    const std::u16string head = u"<Buffer><Name>";
    const std::u16string suffix = u"</Name></Buffer>";
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a test for the prefix.
    ASSERT_EQ(answer.strOut.rfind(head, 0), 0u) << platform::Utf16ToUtf8(answer.strOut);
    // Strictly greater means that the name between head and suffix is not empty. It has to be
    // asserted before the substr calls, whose unsigned subtractions would wrap on a shorter text.
    ASSERT_GT(answer.strOut.size(), head.size() + suffix.size());
    EXPECT_EQ(answer.strOut.substr(answer.strOut.size() - suffix.size()), suffix);

    // The blocks lie in the named buffer, four of them.
    const std::u16string name =
        answer.strOut.substr(head.size(), answer.strOut.size() - head.size() - suffix.size());
    // The buffer is reached as a client would reach it: through separate COM objects that are
    // given nothing but the name from the answer.
    IRasterBlocks* pBlocks = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_RasterBlocks, nullptr, CLSCTX_ALL, IID_IRasterBlocks,
                               reinterpret_cast<void**>(&pBlocks)),
              S_OK);
    IVBuffer* pBuffer = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_VBuffer, nullptr, CLSCTX_ALL, IID_IVBuffer,
                               reinterpret_cast<void**>(&pBuffer)),
              S_OK);
    CComBSTR bstrName(name.c_str());
    ASSERT_EQ(pBuffer->put_Name(bstrName), S_OK);
    ASSERT_EQ(pBlocks->putref_SharedBuffer(pBuffer), S_OK);
    ULONGLONG ullCount = 0;
    EXPECT_EQ(pBlocks->get_BlockCount(&ullCount), S_OK);
    EXPECT_EQ(ullCount, 4u);
    pBlocks->Release();
    pBuffer->Release();

    // Releasing a second time, with nothing left to release, still gives S_OK.
    // KRNHAL_CC_RELEASEVBUFF differs: its repeat answers ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(Control(pHal, KRNHAL_CC_RELEASE_RBLOCKS).hr, S_OK);
    EXPECT_EQ(Control(pHal, KRNHAL_CC_RELEASE_RBLOCKS).hr, S_OK);
}

TEST_F(ScannerTest, RasterRequestsOutOfBoundsAreRefusedAndTheObjectServesOn) {
    InstallRasterMemory();
    IKRNHAL* pHal = MakeObject();
    // One byte over the limit, so the case follows kMaxRasterMemorySize if that changes. The
    // digits are ASCII, which lets the request below widen them character by character.
    const std::string cap = std::to_string(kMaxRasterMemorySize + 1);
    struct Case {
        const char* name;
        std::u16string request;
    } const cases[] = {
        {"not XML", u"<Allocate><MemSize>"},
        {"no text", u""},
        {"block size 0", u"<Allocate><MemSize>1048576</MemSize><BlockSize>0</BlockSize></Allocate>"},
        {"negative block size", u"<Allocate><MemSize>1048576</MemSize><BlockSize>-4</BlockSize></Allocate>"},
        {"no block size", u"<Allocate><MemSize>1048576</MemSize></Allocate>"},
        {"more memory than a client may ask", u"<Allocate><MemSize>" +
                                                  std::u16string(cap.begin(), cap.end()) +
                                                  u"</MemSize><BlockSize>4096</BlockSize></Allocate>"},
        {"fewer bytes than a block",
         u"<Allocate><MemSize>100</MemSize><BlockSize>4096</BlockSize></Allocate>"},
    };
    // The cases all go to the same object, so anything a refused request left behind could disturb
    // the cases after it or the good request at the end. In the last case, 100 bytes hold no whole
    // block of 4096.
    for (const Case& c : cases) {
        const ControlAnswer answer = Control(pHal, KRNHAL_CC_ALLOCATE_RBLOCKS, &c.request);
        EXPECT_TRUE(FAILED(answer.hr)) << c.name;
        EXPECT_FALSE(answer.bHasOut) << c.name;
    }
    EXPECT_TRUE(Logged("KRNHAL_CC_ALLOCATE_RBLOCKS problem with strXMLIn"));
    // The smallest useful shape: memory equal to the block size, which makes exactly one block.
    const std::u16string good = u"<Allocate><MemSize>65536</MemSize><BlockSize>65536</BlockSize></Allocate>";
    EXPECT_EQ(Control(pHal, KRNHAL_CC_ALLOCATE_RBLOCKS, &good).hr, S_OK);
}

TEST_F(ScannerTest, KeptFileMappingsByName) {
    IKRNHAL* pHal = MakeObject();
    // The handle stays open through all the steps, so a "not found" answer to this name comes from
    // the object's own list and not from a section that has gone.
    HANDLE hSection = MakeSection(u"HalTestRaster");
    const std::u16string request = Parameters(u"HalTestRaster");
    // The steps build on each other and must stay in this order: "kept twice" needs the mapping
    // from "kept", and "released twice" needs the release before it. HalTestOther has no section,
    // yet its request without a size expects E_INVALIDARG, so a malformed request has to be
    // refused before the name is looked up.
    struct Step {
        const char* name;
        LONG lCC;
        std::u16string text;
        HRESULT hrExpected;
    } const steps[] = {
        {"kept", KRNHAL_CC_ALLOCATEVBUFF, request, S_OK},
        {"kept twice", KRNHAL_CC_ALLOCATEVBUFF, request, HRESULT_FROM_WIN32(ERROR_FILE_EXISTS)},
        {"without a size", KRNHAL_CC_ALLOCATEVBUFF, Parameters(u"HalTestOther", false), E_INVALIDARG},
        {"not XML", KRNHAL_CC_ALLOCATEVBUFF, u"<Parameters>", E_INVALIDARG},
        {"no such section", KRNHAL_CC_ALLOCATEVBUFF, Parameters(u"HalTestMissing"),
         HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {"released", KRNHAL_CC_RELEASEVBUFF, request, S_OK},
        {"released twice", KRNHAL_CC_RELEASEVBUFF, request, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {"release not XML", KRNHAL_CC_RELEASEVBUFF, u"", E_INVALIDARG},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(Control(pHal, step.lCC, &step.text).hr, step.hrExpected) << step.name;
    }
    EXPECT_TRUE(Logged("KRNHAL_CC_ALLOCATEVBUFF VBuffer already exists: \"HalTestRaster\""));
    EXPECT_TRUE(Logged("KRNHAL_CC_ALLOCATEVBUFF Unable to parse XMLIn: \"<Parameters>\""));
    EXPECT_TRUE(Logged("KRNHAL_CC_RELEASEVBUFF VBuffer not found: \"HalTestRaster\""));
    // A call with no request text at all gets the same answer as text that does not parse, and the
    // log shows it as "NULL".
    EXPECT_EQ(Control(pHal, KRNHAL_CC_ALLOCATEVBUFF).hr, E_INVALIDARG);
    EXPECT_TRUE(Logged("KRNHAL_CC_ALLOCATEVBUFF Unable to parse XMLIn: \"NULL\""));
    CloseHandle(hSection);
}

TEST_F(ScannerTest, AClientKeepsNoMoreMappingsThanTheCap) {
    ScannerPtr object = MakeScanner();
    // The section for the request over the cap is made beforehand, so its refusal can come from
    // the cap and not from a missing section.
    HANDLE hSection = MakeSection(u"HalTestCapped");
    std::vector<HANDLE> handles;
    // Each mapping needs a name of its own, HalTestCapped0, HalTestCapped1 and so on, because a
    // name that is already kept is refused with ERROR_FILE_EXISTS before the cap could be reached.
    for (std::size_t n = 0; n < kMaxKeptFileMappings; ++n) {
        const std::u16string name = platform::FormatWide(u"HalTestCapped%d", static_cast<int>(n));
        handles.push_back(MakeSection(name));
        const std::u16string request = Parameters(name);
        ASSERT_EQ(Control(*object, KRNHAL_CC_ALLOCATEVBUFF, &request).hr, S_OK) << n;
    }
    const std::u16string oneMore = Parameters(u"HalTestCapped");
    EXPECT_EQ(Control(*object, KRNHAL_CC_ALLOCATEVBUFF, &oneMore).hr,
              HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES));
    // The refused request must not change the count.
    EXPECT_EQ(object->KeptFileMappingCount(), kMaxKeptFileMappings);
    // Releasing one mapping takes the count one below the cap, and the request refused before now
    // fits.
    const std::u16string first = Parameters(u"HalTestCapped0");
    EXPECT_EQ(Control(*object, KRNHAL_CC_RELEASEVBUFF, &first).hr, S_OK);
    EXPECT_EQ(Control(*object, KRNHAL_CC_ALLOCATEVBUFF, &oneMore).hr, S_OK);
    for (HANDLE hHandle : handles) {
        CloseHandle(hHandle);
    }
    CloseHandle(hSection);
}

TEST_F(ScannerTest, DestructionClosesWhatTheObjectKept) {
    HANDLE hFirst = MakeSection(u"HalTestOrphanA");
    HANDLE hSecond = MakeSection(u"HalTestOrphanB");
    ScannerPtr object = MakeScanner();
    ScannerPtr other = MakeScanner();
    // Kept as B then A, while the closing lines are expected as A then B: the order of closing is
    // not the order of keeping.
    for (const char16_t* pszName : {u"HalTestOrphanB", u"HalTestOrphanA"}) {
        const std::u16string request = Parameters(pszName);
        ASSERT_EQ(Control(*object, KRNHAL_CC_ALLOCATEVBUFF, &request).hr, S_OK);
    }
    // The object also holds the scanner lock when it is destroyed, so the test can see that the
    // lock goes along with the mappings.
    ASSERT_EQ(Control(*object, KRNHAL_CC_OPEN).hr, S_OK);
    LONG lStatus = 0;
    ASSERT_EQ(object->raw_LockScanner(9, &lStatus, 0), S_OK);
    ASSERT_EQ(Control(*other, KRNHAL_CC_OPEN).hr, S_OK);
    EXPECT_EQ(other->raw_LockScanner(9, &lStatus, 0), KRNHAL_E_BUSY);
    // Cleared here so that the lines searched below come from the destruction alone.
    log.Log().Clear();
    object.reset();
    const std::vector<std::string> lines = Lines();
    std::vector<std::string> orphans;
    // Destruction may log other things too, so just the lines with this prefix are compared, in
    // their order.
    for (const std::string& line : lines) {
        if (line.rfind("Closing orphaned MMFile: ", 0) == 0) {
            orphans.push_back(line);
        }
    }
    EXPECT_EQ(orphans, (std::vector<std::string>{"Closing orphaned MMFile: HalTestOrphanA",
                                                 "Closing orphaned MMFile: HalTestOrphanB"}));
    // The same call gave KRNHAL_E_BUSY above. It succeeds now because the destroyed object no
    // longer holds the lock.
    EXPECT_EQ(other->raw_LockScanner(9, &lStatus, 0), S_OK);
    CloseHandle(hFirst);
    CloseHandle(hSecond);
}

} // namespace
} // namespace halsvc_scanner_tests

namespace halsvc_scanner_tests {
namespace {

TEST_F(ScannerTest, AMappingIsOpenedOnlyAsTheCallerCould) {
    // The test process made this section and could open it itself, so the refusal below shows that
    // the object judges by the caller in the scope and not by its own process.
    HANDLE hSection = MakeSection(u"HalTestPrivate");
    ScannerPtr object = MakeScanner();
    const std::u16string request = Parameters(u"HalTestPrivate");
    {
        // Another account's request: the section's access list does not name it.
        const platform::ComCallScope scope(platform::ComCaller{4343, OtherAccount()}, 1);
        EXPECT_EQ(Control(*object, KRNHAL_CC_ALLOCATEVBUFF, &request).hr,
                  HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    }
    // A refused open must not take up one of the places under the cap.
    EXPECT_EQ(object->KeptFileMappingCount(), 0u);
    {
        // Object, request and the caller's first value are the same as before. Only the user id
        // differs, so the account decides the answer.
        const platform::ComCallScope scope(platform::ComCaller{4343, static_cast<std::uint32_t>(::geteuid())},
                                           1);
        EXPECT_EQ(Control(*object, KRNHAL_CC_ALLOCATEVBUFF, &request).hr, S_OK);
    }
    CloseHandle(hSection);
}

} // namespace
} // namespace halsvc_scanner_tests
