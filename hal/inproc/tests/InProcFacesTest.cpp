// The pipeline-module, memory-manager and UI-module faces over the service double, with the raster
// memory manager's real buffers and blocks as the payload.
#include <gtest/gtest.h>

#include <vector>

#include "InProcFixture.h"
#include "interfaces/RasterMemoryManager.h"
#include "interfaces/ScanLLD.h"
#include "platform/oleaut32/safearray.h"
#include "platform/text/unicode.h"

namespace halinproc_tests {
namespace {

// The pipeline host's abort monitor.
class AbortMonitor : public IKRNAbort {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IKRNAbort)) {
            *ppv = static_cast<IKRNAbort*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The count never deletes the object, because monitors live on a test's stack. It starts at 1
    // for the test itself, so 2 means that one other holder has a reference.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE IsAborted(BOOL* pbAbort) override {
        *pbAbort = abort ? TRUE : FALSE;
        return S_OK;
    }

    ULONG references = 1;
    // Set by a test to make the next IsAborted answer TRUE; the call itself still succeeds.
    bool abort = false;
};

// Copies a one-dimensional byte array and destroys it, so the caller must not use pArray
// afterwards. A null array gives an empty vector.
std::vector<BYTE> BytesOf(SAFEARRAY* pArray) {
    std::vector<BYTE> bytes;
    if (pArray != nullptr) {
        void* pvData = nullptr;
        SafeArrayAccessData(pArray, &pvData);
        const auto* pbyData = static_cast<const BYTE*>(pvData);
        bytes.assign(pbyData, pbyData + pArray->rgsabound[0].cElements);
        SafeArrayUnaccessData(pArray);
        SafeArrayDestroy(pArray);
    }
    return bytes;
}

class FacesTest : public InProcTest {
protected:
    void SetUp() override {
        // An ASSERT inside a helper only leaves the helper; this wrapper makes SetUp stop as well.
        // The raster module has to be registered before CoCreateInstance below can find its class.
        ASSERT_NO_FATAL_FAILURE(RegisterRasterMemory());
        InProcTest::SetUp();
        m_pModule = Face<IKRNModule>();
        ASSERT_EQ(CoCreateInstance(CLSID_RasterBlocks, nullptr, CLSCTX_ALL, IID_IRasterBlocks,
                                   reinterpret_cast<void**>(&m_pBlocks)),
                  S_OK);
        // Blocks without this allocation are refused by Produce, as
        // APayloadWithoutRasterBlocksIsRefused shows.
        ASSERT_EQ(m_pBlocks->AllocateBlocks(4096, 2), S_OK);
    }
    // The pointers are checked because SetUp may have stopped early and one test releases
    // m_pModule itself. The faces go before the base class releases the object and closes COM.
    void TearDown() override {
        if (m_pBlocks != nullptr) {
            m_pBlocks->Release();
        }
        if (m_pModule != nullptr) {
            m_pModule->Release();
        }
        InProcTest::TearDown();
    }

    // The settings BSTR is freed on return, and a null pszSettings is passed on as a null BSTR.
    HRESULT Configure(IUnknown* pPrecursor, IUnknown* pMonitor, const char16_t* pszSettings) {
        Text settings(pszSettings);
        return m_pModule->Configure(nullptr, pPrecursor, 0, pMonitor, settings);
    }

    std::u16string BlockMetaData() {
        IRasterBlock* pBlock = nullptr;
        EXPECT_EQ(m_pBlocks->QueryInterface(IID_IRasterBlock, reinterpret_cast<void**>(&pBlock)), S_OK);
        BSTR strMeta = nullptr;
        pBlock->get_MetaData(&strMeta);
        // A null BSTR becomes an empty text: SysStringLen gives 0 for null, so no metadata and
        // empty metadata look the same to the tests.
        std::u16string text(strMeta != nullptr ? strMeta : u"", SysStringLen(strMeta));
        SysFreeString(strMeta);
        pBlock->Release();
        return text;
    }

    IKRNModule* m_pModule = nullptr;
    IRasterBlocks* m_pBlocks = nullptr;
};

TEST_F(FacesTest, ConfigureSendsTheSettingsAndMakesTheMetaDataBufferOnce) {
    AbortMonitor monitor;
    // A precursor is refused, yet the monitor passed with it is kept.
    EXPECT_EQ(Configure(&monitor, &monitor, u"<Scanner/>"), E_INVALIDARG);
    // One reference is the test's and one the object's, although the call failed.
    EXPECT_EQ(monitor.references, 2u);
    // Missing settings are refused too, yet the null monitor has already replaced the earlier one,
    // so the count falls back to 1.
    EXPECT_EQ(Configure(nullptr, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(monitor.references, 1u);
    EXPECT_EQ(Object()->MetaDataBuffer(), nullptr);

    // Without a service the settings go nowhere, and the buffer is made all the same.
    EXPECT_EQ(Configure(nullptr, nullptr, u"<Scanner/>"), E_NOTIMPL);
    IVBuffer* pFirst = Object()->MetaDataBuffer();
    ASSERT_NE(pFirst, nullptr);
    ULONGLONG ullSize = 0;
    EXPECT_EQ(pFirst->get_Size(&ullSize), S_OK);
    // 0x100000 is 1,048,576 bytes, or 1 MiB.
    EXPECT_EQ(ullSize, 0x100000u);

    ServiceDouble* pService = OpenService();
    ASSERT_NE(pService, nullptr);
    // Drops the calls made by the open, so that the count below covers Configure alone.
    pService->calls.clear();
    EXPECT_EQ(Configure(nullptr, nullptr, u"<Scanner><Mode/></Scanner>"), S_OK);
    // The same pointer as before the service was opened: a second configuration keeps the existing
    // buffer.
    EXPECT_EQ(Object()->MetaDataBuffer(), pFirst);
    ASSERT_EQ(pService->calls.size(), 1u);
    EXPECT_EQ(pService->calls[0].lCode, KRNHAL_CC_SET_CURRENT);
    EXPECT_EQ(pService->calls[0].strText, u"<Scanner><Mode/></Scanner>");
    // 0x800C is positive as an HRESULT and so counts as success; it still has to come back as it
    // is, not flattened to S_OK.
    pService->controlAnswers[KRNHAL_CC_SET_CURRENT] = static_cast<HRESULT>(0x800C);
    EXPECT_EQ(Configure(nullptr, nullptr, u"<Scanner/>"), static_cast<HRESULT>(0x800C));
}

TEST_F(FacesTest, ProduceReadsOnePageAndHandsOnTheMetaDataAndBackground) {
    ServiceDouble* pService = OpenService();
    ASSERT_NE(pService, nullptr);
    // Produce reads through the object's lock flag and would answer KRNHAL_E_NOT_LOCKED without
    // this.
    ASSERT_EQ(Lock(), S_OK);

    // Without a configuration there is no metadata buffer to name.
    EXPECT_EQ(m_pModule->Produce(m_pBlocks), S_OK);
    ASSERT_EQ(pService->calls.back().kind, ServiceCall::Read);
    // For a read, lCode holds the session level that was asked for.
    EXPECT_EQ(pService->calls.back().lCode, 3);
    // The double records a read's two names joined by a bar. The second is the metadata buffer's
    // name, or None while there is no buffer.
    EXPECT_NE(pService->calls.back().strText.find(u"|None"), std::u16string::npos);
    EXPECT_EQ(BlockMetaData(), u"");

    ASSERT_EQ(Configure(nullptr, nullptr, u"<Scanner/>"), S_OK);
    // Both sides' background: 7 bytes give 3 to each side.
    pService->meta = {u"<Operation><Result/></Operation>", {1, 2, 3, 4, 5, 6, 7}, 2};
    EXPECT_EQ(m_pModule->Produce(m_pBlocks), S_OK);
    BSTR strMetaName = nullptr;
    ASSERT_EQ(Object()->MetaDataBuffer()->get_Name(&strMetaName), S_OK);
    // A reference into the recorded calls, so it has to be used before the next call to the
    // service is added.
    const std::u16string& names = pService->calls.back().strText;
    // Everything after the bar has to be exactly the name of the buffer that Configure made.
    EXPECT_EQ(names.substr(names.find(u'|') + 1), std::u16string(strMetaName, SysStringLen(strMetaName)));
    SysFreeString(strMetaName);
    EXPECT_EQ(BlockMetaData(), u"<Operation><Result/></Operation>");
    SAFEARRAY* pFront = nullptr;
    SAFEARRAY* pBack = nullptr;
    ASSERT_EQ(m_pBlocks->get_FrontExtraData(&pFront), S_OK);
    ASSERT_EQ(m_pBlocks->get_BackExtraData(&pBack), S_OK);
    // 7 / 2 gives 3 bytes a side: 1 to 3 go to the front, 4 to 6 to the back, and the odd seventh
    // byte to neither.
    EXPECT_EQ(BytesOf(pFront), (std::vector<BYTE>{1, 2, 3}));
    EXPECT_EQ(BytesOf(pBack), (std::vector<BYTE>{4, 5, 6}));

    // With 1 in place of 2 as the last value, the bytes are not split: both go to the back.
    pService->meta = {u"<Operation><Result>back</Result></Operation>", {9, 8}, 1};
    EXPECT_EQ(m_pModule->Produce(m_pBlocks), S_OK);
    EXPECT_EQ(BlockMetaData(), u"<Operation><Result>back</Result></Operation>");
    ASSERT_EQ(m_pBlocks->get_BackExtraData(&pBack), S_OK);
    EXPECT_EQ(BytesOf(pBack), (std::vector<BYTE>{9, 8}));
}

// The metadata buffer outlives a page, so after page 1 it still holds that page's text. A Produce
// whose read fails must not pass this text on to the next blocks.
TEST_F(FacesTest, AProduceWhoseReadWroteNothingHandsOnNoEarlierMetaData) {
    ServiceDouble* pService = OpenService();
    ASSERT_NE(pService, nullptr);
    ASSERT_EQ(Configure(nullptr, nullptr, u"<Scanner/>"), S_OK);
    ASSERT_EQ(Lock(), S_OK);
    pService->meta = {u"<Operation>page 1</Operation>", {}, 2};
    ASSERT_EQ(m_pModule->Produce(m_pBlocks), S_OK);
    ASSERT_EQ(BlockMetaData(), u"<Operation>page 1</Operation>");
    // Unlocking makes the next read fail in the object itself, so nothing overwrites the buffer.
    ASSERT_EQ(Unlock(), S_OK);

    // Fresh blocks carry no metadata of their own, so any text found in them could only come from
    // the failed Produce.
    IRasterBlocks* pOther = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_RasterBlocks, nullptr, CLSCTX_ALL, IID_IRasterBlocks,
                               reinterpret_cast<void**>(&pOther)),
              S_OK);
    ASSERT_EQ(pOther->AllocateBlocks(4096, 1), S_OK);
    EXPECT_EQ(m_pModule->Produce(pOther), KRNHAL_E_NOT_LOCKED);
    IRasterBlock* pBlock = nullptr;
    ASSERT_EQ(pOther->QueryInterface(IID_IRasterBlock, reinterpret_cast<void**>(&pBlock)), S_OK);
    BSTR strMeta = nullptr;
    pBlock->get_MetaData(&strMeta);
    EXPECT_EQ(SysStringLen(strMeta), 0u);
    SysFreeString(strMeta);
    pBlock->Release();
    pOther->Release();
}

TEST_F(FacesTest, AnAbortAfterTheReadCancelsTheJobAndEndsTheBlocks) {
    ServiceDouble* pService = OpenService();
    ASSERT_NE(pService, nullptr);
    AbortMonitor monitor;
    ASSERT_EQ(Configure(nullptr, &monitor, u"<Scanner/>"), S_OK);
    ASSERT_EQ(Lock(), S_OK);
    // Set only after Configure and Lock, so the abort is first seen during Produce.
    monitor.abort = true;
    EXPECT_EQ(m_pModule->Produce(m_pBlocks), E_ABORT);
    // The cancel is the last call the service gets, so it follows the read.
    EXPECT_EQ(pService->calls.back().lCode, KRNHAL_CC_CANCEL_OPERATION);
    EXPECT_EQ(pService->calls.back().strText, u"(null)");
    LONG lBoundary = 0;
    ASSERT_EQ(m_pBlocks->get_SessionBoundary(&lBoundary), S_OK);
    // The blocks are marked as the end of the job, so whoever receives them sees that no further
    // page follows.
    EXPECT_EQ(lBoundary, kBoundaryJobEnd);
    // Both faces belong to one object, so both references must go before it ends. That has to
    // happen here, because the monitor on this test's stack is gone before TearDown runs. The
    // nulls keep TearDown from releasing them again.
    m_pModule->Release();
    m_pModule = nullptr;
    m_pHAL->Release();
    m_pHAL = nullptr;
    // The object's end lets the monitor go.
    EXPECT_EQ(monitor.references, 1u);
}

TEST_F(FacesTest, APayloadWithoutRasterBlocksIsRefused) {
    OpenService();
    // Locked first, so that the refusals below come from the payload and not from a missing lock.
    ASSERT_EQ(Lock(), S_OK);
    EXPECT_EQ(m_pModule->Produce(nullptr), E_INVALIDARG);
    // A valid COM object, but its QueryInterface knows no IRasterBlocks.
    AbortMonitor notAPayload;
    EXPECT_EQ(m_pModule->Produce(&notAPayload), E_INVALIDARG);
    IRasterBlocks* pEmpty = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_RasterBlocks, nullptr, CLSCTX_ALL, IID_IRasterBlocks,
                               reinterpret_cast<void**>(&pEmpty)),
              S_OK);
    // The right interface, but AllocateBlocks was never called on it.
    EXPECT_EQ(m_pModule->Produce(pEmpty), E_INVALIDARG);
    pEmpty->Release();
}

TEST_F(FacesTest, TheMemoryManagerRegistersNamedFilesWithTheService) {
    ServiceDouble* pService = OpenService();
    ASSERT_NE(pService, nullptr);
    IKRNMemMgr* pMemMgr = Face<IKRNMemMgr>();
    // The ampersand shows that the name is escaped when it is put into the XML parameters.
    Text name(u"Scan&Pages");
    pService->calls.clear();
    EXPECT_EQ(pMemMgr->CreateMMFile(name, 65536), S_OK);
    // Set after the creation, so only the release fails; the service's answer has to reach the
    // caller unchanged.
    pService->controlAnswers[KRNHAL_CC_RELEASEVBUFF] = E_INVALIDARG;
    EXPECT_EQ(pMemMgr->ReleaseMMFile(name), E_INVALIDARG);
    ASSERT_EQ(pService->calls.size(), 2u);
    EXPECT_EQ(pService->calls[0].lCode, KRNHAL_CC_ALLOCATEVBUFF);
    EXPECT_EQ(pService->calls[0].strText,
              u"<Parameters><MMFName>Scan&amp;Pages</MMFName><ReqSize>65536</ReqSize></Parameters>");
    EXPECT_EQ(pService->calls[1].lCode, KRNHAL_CC_RELEASEVBUFF);
    EXPECT_EQ(pService->calls[1].strText, u"<Parameters><MMFName>Scan&amp;Pages</MMFName></Parameters>");
    pMemMgr->Release();
}

// The search runs back from the end and stops at the first character without testing it, and that
// character is kept. So a bare halinproc.dll gives "h", and a path whose only backslash comes
// first gives that backslash. An empty path stays empty.
TEST(GetFolderOfPathTest, CutsAfterTheLastBackslashButNeverLooksAtTheFirstCharacter) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"C:\\Program Files\\Common Files\\Morvaleen\\halinproc.dll",
         u"C:\\Program Files\\Common Files\\Morvaleen\\"},
        {u"C:\\halinproc.dll", u"C:\\"},
        {u"halinproc.dll", u"h"},
        {u"\\halinproc.dll", u"\\"},
        {u"C:\\folder\\", u"C:\\folder\\"},
        {u"", u""},
    };
    for (const auto& [path, folder] : cases) {
        EXPECT_EQ(GetFolderOfPath(path), folder) << platform::Utf16ToUtf8(path);
    }
}

TEST_F(FacesTest, ThePanelsPathIsAFailureWhenTheModuleIsNotLoadedUnderItsName) {
    IKRNUIModule* pUI = Face<IKRNUIModule>();
    EXPECT_EQ(pUI->DLLPath(nullptr), E_FAIL);
    // A deliberately invalid pointer, to prove that a failing call overwrites it with null and
    // leaves the caller nothing to free.
    BSTR strPath = reinterpret_cast<BSTR>(0x1);
    EXPECT_TRUE(FAILED(pUI->DLLPath(&strPath)));
    EXPECT_EQ(strPath, nullptr);
    pUI->Release();
}

} // namespace
} // namespace halinproc_tests
