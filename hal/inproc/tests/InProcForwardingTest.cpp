// The in-process HAL's IKRNHAL: what it answers itself, what it forwards, and its own lock flag.
#include <gtest/gtest.h>

#include "InProcFixture.h"
#include "interfaces/ScanLLD.h"
#include "platform/ole32/interface_id.h"

namespace halinproc_tests {
namespace {

using ForwardingTest = InProcTest;

TEST_F(ForwardingTest, TheScannerListIsAnsweredWithoutAServiceInItsOneShape) {
    // Flag and value bits do not change the code.
    for (const LONG lCC : {LONG{KRNHAL_CC_GET_SCANNERS}, LONG{0x7F123400}}) {
        const ControlAnswer list = CallControl(m_pHAL, lCC);
        ASSERT_EQ(list.hr, S_OK);
        // The list is one line without line breaks: 31 spaces stand before each HALGUID and before
        // the closing tag. An ID is a single digit made from u'0' + iDigit, which works for at
        // most ten instances.
        std::u16string expected = u"<HALIDList ScannerModel=\"QL8872\">";
        for (int iDigit = 0; iDigit < kKRNHALInstanceCount; ++iDigit) {
            expected +=
                std::u16string(31, u' ') + u"<HALGUID ID=\"" + static_cast<char16_t>(u'0' + iDigit) + u"\">" +
                platform::FormatGuid(kKRNHALServiceClasses[static_cast<std::size_t>(iDigit)]) + u"</HALGUID>";
        }
        expected += std::u16string(31, u' ') + u"</HALIDList>";
        EXPECT_EQ(list.text, expected);
    }
    // The answer comes from the object itself; no service was even asked for.
    EXPECT_TRUE(m_activation.Requests().empty());
}

TEST_F(ForwardingTest, CodesAreRoutedByTheirLowByteBeforeAndAfterTheOpen) {
    struct Case {
        // The full code as a client passes it. It is routed by its low byte but has to reach the
        // service with all its bits.
        LONG lCC;
        // Mostly E_NOTIMPL; only 0x80000001 answers E_FAIL while no service is open.
        HRESULT hrClosed; // before KRNHAL_CC_OPEN
        bool bForwarded;  // after it
    };
    const Case cases[] = {
        {KRNHAL_CC_INFO, E_NOTIMPL, true},
        {static_cast<LONG>(0x01000400 | KRNHAL_CC_INFO), E_NOTIMPL, true},
        {KRNHAL_CC_SET_CURRENT, E_NOTIMPL, true},
        {KRNHAL_CC_CLOSE, E_NOTIMPL, true},
        {KRNHAL_CC_ENABLE_BUTTON_THREAD, E_NOTIMPL, true},
        // A client cannot name a process through this object.
        {KRNHAL_CC_SET_PROCESS_ID, E_NOTIMPL, false},
        {0xFF, E_NOTIMPL, false},
        {static_cast<LONG>(0x80000001), E_FAIL, true},
        {static_cast<LONG>(0xC0000001), E_NOTIMPL, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CallControl(m_pHAL, c.lCC).hr, c.hrClosed) << std::hex << c.lCC;
    }
    // Codes sent before the open are refused without creating a service.
    EXPECT_TRUE(m_activation.Requests().empty());
    ServiceDouble* pService = OpenService();
    ASSERT_NE(pService, nullptr);
    for (const Case& c : cases) {
        pService->calls.clear();
        // An answer the object does not give by itself here, so seeing it proves that the service
        // was reached. The refused codes get it as well and must still answer E_NOTIMPL.
        pService->controlAnswers[c.lCC] = KRNHAL_E_LLD_FAILED;
        const ControlAnswer answer = CallControl(m_pHAL, c.lCC, u"<in/>");
        // The rows share one connection, and those after KRNHAL_CC_CLOSE are still forwarded: a
        // close that the service answers with a failure does not disconnect the object.
        if (c.bForwarded) {
            EXPECT_EQ(answer.hr, KRNHAL_E_LLD_FAILED) << std::hex << c.lCC;
            ASSERT_EQ(pService->calls.size(), 1u);
            EXPECT_EQ(pService->calls[0].lCode, c.lCC);
            EXPECT_EQ(pService->calls[0].strText, u"<in/>");
        } else {
            EXPECT_EQ(answer.hr, E_NOTIMPL) << std::hex << c.lCC;
            EXPECT_TRUE(pService->calls.empty()) << std::hex << c.lCC;
        }
    }
}

// Each call leaves out one pointer: the output text, the input VARIANT, then the output VARIANT.
// All three are required, even for a list that needs no input.
TEST_F(ForwardingTest, AControlWithoutItsOutputsFails) {
    VARIANT v;
    VariantInit(&v);
    BSTR strOut = nullptr;
    EXPECT_EQ(m_pHAL->Control(KRNHAL_CC_GET_SCANNERS, nullptr, nullptr, &v, &v), E_FAIL);
    EXPECT_EQ(m_pHAL->Control(KRNHAL_CC_GET_SCANNERS, nullptr, &strOut, nullptr, &v), E_FAIL);
    EXPECT_EQ(m_pHAL->Control(KRNHAL_CC_GET_SCANNERS, nullptr, &strOut, &v, nullptr), E_FAIL);
    // The two calls that did pass strOut failed without leaving a string for the caller to free.
    EXPECT_EQ(strOut, nullptr);
}

TEST_F(ForwardingTest, TheOpenCreatesTheNamedServiceOnceAndTellsItTheProcess) {
    const ControlAnswer opened =
        CallControl(m_pHAL, KRNHAL_CC_OPEN, IdentityXml(kKRNHALServiceClasses[3]).c_str());
    ASSERT_EQ(opened.hr, S_OK);
    ServiceDouble* pService = m_activation.Service();
    ASSERT_NE(pService, nullptr);
    // One activation, for exactly the class named in the XML.
    ASSERT_EQ(m_activation.Requests().size(), 1u);
    EXPECT_TRUE(IsEqualCLSID(m_activation.Requests()[0], kKRNHALServiceClasses[3]));
    // The order matters: the service learns the client's process before it is asked to open. The
    // identifier travels as a VT_UI4 VARIANT, not as text.
    ASSERT_EQ(pService->calls.size(), 2u);
    EXPECT_EQ(pService->calls[0].lCode, KRNHAL_CC_SET_PROCESS_ID);
    EXPECT_EQ(pService->calls[0].strText, u"(null)");
    EXPECT_EQ(pService->calls[0].vtIn, VT_UI4);
    EXPECT_EQ(pService->calls[0].ulIn, GetCurrentProcessId());
    EXPECT_EQ(pService->calls[1].lCode, KRNHAL_CC_OPEN);

    // A later open naming another instance still reaches the first service object.
    const std::u16string other =
        u"<HAL_CLSID DoNotCombine=\"1\">" + platform::FormatGuid(kKRNHALServiceClasses[5]) + u"</HAL_CLSID>";
    EXPECT_EQ(CallControl(m_pHAL, KRNHAL_CC_OPEN, other.c_str()).hr, S_OK);
    EXPECT_EQ(m_activation.Requests().size(), 1u);
    EXPECT_EQ(pService->calls.back().lCode, KRNHAL_CC_OPEN);
    // The two calls of the first open plus one: the later open sends no process identifier again.
    EXPECT_EQ(pService->calls.size(), 3u);
}

TEST_F(ForwardingTest, AnOpenThatCannotNameOrMakeItsServiceFails) {
    struct Case {
        const char16_t* xml;
        const char* line;
    };
    // The first three have no complete root element to find. The others have one, but its text is
    // no CLSID; the last shows that a GUID without its braces is refused.
    const Case cases[] = {
        {nullptr, "Couldn't seek to XML root"},
        {u"", "Couldn't seek to XML root"},
        {u"<HAL_CLSID>", "Couldn't seek to XML root"},
        {u"<HAL_CLSID>not a class</HAL_CLSID>", "Couldn't parse a CLSID from XML"},
        {u"<HAL_CLSID>161364FC-EA69-458C-8C65-1BE1C3468EB9</HAL_CLSID>", "Couldn't parse a CLSID from XML"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a line logged by an earlier one cannot satisfy this
        // check.
        m_log.Log().Clear();
        EXPECT_EQ(CallControl(m_pHAL, KRNHAL_CC_OPEN, c.xml).hr, E_FAIL) << c.line;
        EXPECT_TRUE(Logged(c.line)) << c.line;
    }
    EXPECT_TRUE(m_activation.Requests().empty());

    // The XML is good this time and the activation fails; its own code comes back instead of
    // E_FAIL.
    m_activation.FailWith(REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CallControl(m_pHAL, KRNHAL_CC_OPEN, IdentityXml(kKRNHALServiceClasses[0]).c_str()).hr,
              REGDB_E_CLASSNOTREG);
    // The object stays as it was before the open, so a code that needs the service is refused
    // again.
    EXPECT_FALSE(Object()->IsConnected());
    EXPECT_EQ(CallControl(m_pHAL, KRNHAL_CC_INFO).hr, E_NOTIMPL);
}

TEST_F(ForwardingTest, ARefusedProcessIdentifierKeepsTheServiceButForwardsNoOpen) {
    ServiceDouble* pService = OpenService();
    ASSERT_NE(pService, nullptr);
    // A second object is handed the same double, which now refuses the identifier.
    IKRNHAL* pSecond = nullptr;
    ASSERT_EQ(CKRNHALQL8872InProc::Create(nullptr, nullptr, IID_IKRNHAL, reinterpret_cast<void**>(&pSecond)),
              S_OK);
    // Set after OpenService, whose own open needs the identifier to be accepted.
    pService->controlAnswers[KRNHAL_CC_SET_PROCESS_ID] = E_ACCESSDENIED;
    pService->calls.clear();
    EXPECT_EQ(CallControl(pSecond, KRNHAL_CC_OPEN, IdentityXml(kKRNHALServiceClasses[0]).c_str()).hr,
              E_ACCESSDENIED);
    // The refusal ends the open: KRNHAL_CC_OPEN is not sent after it.
    ASSERT_EQ(pService->calls.size(), 1u);
    EXPECT_EQ(pService->calls[0].lCode, KRNHAL_CC_SET_PROCESS_ID);
    // The service is kept although the open failed. The cast goes through IKRNHALInProcFace, the
    // base by which the object shows IKRNHAL, as Object() does.
    EXPECT_TRUE(static_cast<CKRNHALQL8872InProc*>(static_cast<IKRNHALInProcFace*>(pSecond))->IsConnected());
    pSecond->Release();
}

TEST_F(ForwardingTest, TheLockFlagGatesReadAndUnlockWhateverTheServiceAnswers) {
    // An arbitrary value, to show that a lock refused for want of a service leaves the status
    // alone.
    LONG lStatus = 5;
    EXPECT_EQ(m_pHAL->LockScanner(1, &lStatus, 0), E_NOTIMPL);
    EXPECT_EQ(lStatus, 5);
    // A zero process identifier and a missing status pointer are refused as arguments, ahead of
    // the check for a service: none is open yet.
    EXPECT_EQ(m_pHAL->LockScanner(0, &lStatus, 0), E_INVALIDARG);
    EXPECT_EQ(m_pHAL->LockScanner(1, nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(m_pHAL->UnlockScanner(nullptr), E_INVALIDARG);
    Text raster(u"Raster");
    Text none(u"None");
    // The lock is checked before the level, so even levels outside the range answer
    // KRNHAL_E_NOT_LOCKED here. The int{} gives all list elements one type, which the loop needs.
    for (const LONG level : {kBoundaryInsideSide - 1, int{kBoundaryInsideSide}, kBoundaryJobEnd + 1}) {
        EXPECT_EQ(m_pHAL->Read(raster, none, level), KRNHAL_E_NOT_LOCKED);
    }
    ServiceDouble* pService = OpenService();
    ASSERT_NE(pService, nullptr);

    // The scanner is in use: the object counts as locked all the same, and the read goes on to
    // the service, which applies its own lock.
    pService->lockAnswer = KRNHAL_E_BUSY;
    pService->readAnswer = KRNHAL_E_NOT_LOCKED;
    EXPECT_EQ(Lock(), KRNHAL_E_BUSY);
    EXPECT_TRUE(Object()->IsLocked());
    // Once locked, the object checks the level itself. Valid levels run from kBoundaryInsideSide
    // to kBoundaryJobEnd, and one step beyond either end is refused.
    for (const LONG level : {kBoundaryInsideSide - 1, kBoundaryJobEnd + 1}) {
        EXPECT_EQ(m_pHAL->Read(raster, none, level), KRNHAL_E_BAD_SESSION_LEVEL);
    }
    // The highest valid level, 6, passes the object's check. The status is the same as without a
    // lock, but now it is the service's, as the recorded read shows.
    EXPECT_EQ(m_pHAL->Read(raster, none, kBoundaryJobEnd), KRNHAL_E_NOT_LOCKED);
    EXPECT_EQ(pService->calls.back().kind, ServiceCall::Read);
    EXPECT_EQ(pService->calls.back().strText, u"Raster|None");
    EXPECT_EQ(pService->calls.back().lCode, 6);

    EXPECT_EQ(Unlock(), S_OK);
    const std::size_t callsBefore = pService->calls.size();
    // The first unlock cleared the flag, so the second fails in the object and the service hears
    // nothing of it.
    EXPECT_EQ(Unlock(), E_FAIL);
    EXPECT_EQ(pService->calls.size(), callsBefore);
    EXPECT_EQ(m_pHAL->Read(raster, none, kBoundarySheetEnd), KRNHAL_E_NOT_LOCKED);
    EXPECT_EQ(pService->calls.size(), callsBefore);
}

TEST_F(ForwardingTest, TheServicesFailuresComeBackUnchanged) {
    ServiceDouble* pService = OpenService();
    ASSERT_NE(pService, nullptr);
    pService->lockAnswer = E_OUTOFMEMORY;
    pService->readAnswer = E_FAIL;
    pService->controlAnswers[KRNHAL_CC_INFO] = static_cast<HRESULT>(0x800706BA);
    // The failed lock still sets the object's flag; without it the read below would not reach the
    // service.
    EXPECT_EQ(Lock(), E_OUTOFMEMORY);
    Text raster(u"Raster");
    Text none(u"None");
    EXPECT_EQ(m_pHAL->Read(raster, none, kBoundarySheetEnd), E_FAIL);
    EXPECT_EQ(CallControl(m_pHAL, KRNHAL_CC_INFO).hr, static_cast<HRESULT>(0x800706BA));
    // A failed call logs its method and the HRESULT in hexadecimal: E_OUTOFMEMORY is 0x8007000E
    // and E_FAIL is 0x80004005.
    for (const char* line : {"raw_LockScanner HAL Service threw exception 0x8007000E on LockScanner",
                             "raw_Read HAL Service threw exception 0x80004005 on Read",
                             "raw_Control HAL Service threw exception 0x800706BA on Control"}) {
        EXPECT_TRUE(Logged(line)) << line;
    }
    // Positive statuses are no failures and get no line.
    m_log.Log().Clear();
    // Despite its name this status is positive, so a test for a negative HRESULT does not catch
    // it. It still reaches the caller unchanged.
    pService->controlAnswers[KRNHAL_CC_INFO] = KRNHAL_E_BUSY;
    EXPECT_EQ(CallControl(m_pHAL, KRNHAL_CC_INFO).hr, KRNHAL_E_BUSY);
    EXPECT_FALSE(Logged("threw exception"));
}

TEST_F(ForwardingTest, TheObjectAnswersItsFourFacesAndNotTheProxiedInterface) {
    for (const IID* piid :
         {&IID_IDispatch, &IID_IKRNHAL, &IID_IKRNModule, &IID_IKRNMemMgr, &IID_IKRNUIModule}) {
        IUnknown* pFace = nullptr;
        EXPECT_EQ(m_pHAL->QueryInterface(*piid, reinterpret_cast<void**>(&pFace)), S_OK);
        if (pFace != nullptr) {
            pFace->Release();
        }
    }
    IUnknown* pProxied = nullptr;
    EXPECT_EQ(m_pHAL->QueryInterface(IID_IKRNHALQL8872InProc, reinterpret_cast<void**>(&pProxied)),
              E_NOINTERFACE);
    // GetMemMgr returns the same pointer as QueryInterface but adds no reference; the Release
    // below gives back the one that Face took.
    EXPECT_EQ(Object()->GetMemMgr(), Face<IKRNMemMgr>());
    Object()->GetMemMgr()->Release();
    // IKRNModule::Control is IKRNHAL::Control.
    IKRNModule* pModule = Face<IKRNModule>();
    VARIANT v;
    VariantInit(&v);
    BSTR strOut = nullptr;
    // No service is open, so the module face has to give the object's own scanner list.
    EXPECT_EQ(pModule->Control(KRNHAL_CC_GET_SCANNERS, nullptr, &strOut, &v, &v), S_OK);
    EXPECT_NE(strOut, nullptr);
    SysFreeString(strOut);
    pModule->Release();
}

} // namespace
} // namespace halinproc_tests
