// The in-process HAL over the installed HAL service across real processes: the simulator program
// serves the scanner, the installer lays the service, the raster memory manager and halinproc.dll
// as an installation does, and this process is an imaging application using the in-process HAL.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "InProcFixture.h"
#include "hal/service/tests/ClientRasterBlocks.h"
#include "interfaces/KRNHALRemote.h"
#include "interfaces/KRNIdentifiers.h"
#include "interfaces/KRNPipeline.h"
#include "interfaces/ScanLLD.h"
#include "platform/advapi32/service_manager.h"
#include "platform/ole32/activation.h"
#include "platform/text/unicode.h"
#include "testing/platform/FreshPrefix.h"
#include "testing/sim/SimulatorProcess.h"
#include "testing/stack/ServedScanner.h"
#include "testing/support/ScanSettingsChoice.h"

namespace halinproc_tests {
namespace {

constexpr char16_t kServiceName[] = u"ZH_0000_0";
constexpr char16_t kDriverKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000";

std::u16string DriverKeyText(const char16_t* pszName) {
    WCHAR buffer[512] = {};
    DWORD size = sizeof(buffer) - sizeof(WCHAR);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return {};
    }
    RegQueryValueExW(key, pszName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return buffer;
}

constexpr unsigned kSheets = 4;
// Produce calls of the job at most: a sheet a call, and a few more for blocks that run out.
constexpr unsigned kMaxProducePerSheet = 4;

std::vector<BYTE> Bytes(SAFEARRAY* pArray) {
    std::vector<BYTE> bytes;
    void* pvData = nullptr;
    if (pArray != nullptr && SUCCEEDED(SafeArrayAccessData(pArray, &pvData))) {
        bytes.assign(static_cast<BYTE*>(pvData), static_cast<BYTE*>(pvData) + pArray->rgsabound[0].cElements);
        SafeArrayUnaccessData(pArray);
    }
    SafeArrayDestroy(pArray);
    return bytes;
}

class InProcServiceTest : public ::testing::Test {
protected:
    void SetUp() override { Serve({}); }

    void Serve(const std::vector<std::string>& sheets) {
        static int instance = 0;
        test_halsvc::Installation installation;
        installation.inproc = KRN_HALINPROC_MODULE;
        installation.rasterMemory = KRN_RASTERMM_MODULE;
        ASSERT_TRUE(test_halsvc::ServeSimulatedScanner("8&INPROC&0&" + std::to_string(++instance), sheets,
                                                       &installation, &m_simulator));
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        m_bCom = true;
    }

    void TearDown() override {
        if (m_bCom) {
            CoFreeUnusedLibraries();
            CoUninitialize();
        }
        EXPECT_TRUE(test_halsvc::StopService(kServiceName));
        m_simulator.reset();
    }

    // The in-process HAL that the driver key names, opened on the key's service class.
    IKRNHAL* OpenHAL() {
        CLSID inproc{};
        EXPECT_EQ(CLSIDFromString(DriverKeyText(u"INPROC_CLSID").c_str(), &inproc), S_OK);
        IKRNHAL* pHAL = nullptr;
        EXPECT_EQ(CoCreateInstance(inproc, nullptr, CLSCTX_INPROC_SERVER, IID_IKRNHAL,
                                   reinterpret_cast<void**>(&pHAL)),
                  S_OK);
        if (pHAL == nullptr) {
            return nullptr;
        }
        const std::u16string identity =
            u"<HAL_CLSID>\r\n\t" + DriverKeyText(u"HAL_CLSID") + u"\r\n</HAL_CLSID>";
        EXPECT_EQ(CallControl(pHAL, KRNHAL_CC_OPEN, identity.c_str()).hr, S_OK);
        return pHAL;
    }

    platform_tests::FreshPrefix m_prefix;
    std::unique_ptr<test_simulator::Simulator> m_simulator;
    bool m_bCom = false;
};

class InProcScanTest : public InProcServiceTest {
protected:
    void SetUp() override { Serve({"--sheets", std::to_string(kSheets), "--duplex"}); }
};

TEST_F(InProcServiceTest, AClientConfiguresLocksAndRegistersItsFilesThroughTheInProcessHAL) {
    IKRNHAL* pHAL = OpenHAL();
    ASSERT_NE(pHAL, nullptr);
    const ControlAnswer list = CallControl(pHAL, KRNHAL_CC_GET_SCANNERS);
    EXPECT_NE(list.text.find(u"<HALGUID ID=\"0\">" + DriverKeyText(u"HAL_CLSID") + u"</HALGUID>"),
              std::u16string::npos);
    const ControlAnswer info = CallControl(pHAL, KRNHAL_CC_INFO);
    ASSERT_EQ(info.hr, S_OK);
    EXPECT_NE(info.text.find(u"<KRNScanner"), std::u16string::npos);
    const ControlAnswer current = CallControl(pHAL, KRNHAL_CC_GET_CURRENT);
    ASSERT_EQ(current.hr, S_OK);

    IKRNModule* pModule = nullptr;
    ASSERT_EQ(pHAL->QueryInterface(IID_IKRNModule, reinterpret_cast<void**>(&pModule)), S_OK);
    Text settings(current.text);
    EXPECT_EQ(pModule->Configure(nullptr, nullptr, 0, nullptr, settings), S_OK);

    LONG lStatus = -1;
    ASSERT_EQ(pHAL->LockScanner(static_cast<LONG>(GetCurrentProcessId()), &lStatus, 5000), S_OK);
    // A file the client made, registered with the service and let go again.
    HANDLE hMapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, u"InProcTestPages");
    ASSERT_NE(hMapping, nullptr);
    IKRNMemMgr* pMemMgr = nullptr;
    ASSERT_EQ(pHAL->QueryInterface(IID_IKRNMemMgr, reinterpret_cast<void**>(&pMemMgr)), S_OK);
    Text name(u"InProcTestPages");
    EXPECT_EQ(pMemMgr->CreateMMFile(name, 65536), S_OK);
    EXPECT_EQ(pMemMgr->ReleaseMMFile(name), S_OK);
    pMemMgr->Release();
    CloseHandle(hMapping);

    // Another application's object finds the scanner in use; its read goes on to the service,
    // which refuses it.
    IKRNHAL* pOther = OpenHAL();
    ASSERT_NE(pOther, nullptr);
    LONG lOtherStatus = -1;
    EXPECT_EQ(pOther->LockScanner(static_cast<LONG>(GetCurrentProcessId()), &lOtherStatus, 0), KRNHAL_E_BUSY);
    Text raster(u"NoSuchRaster");
    Text none(u"None");
    EXPECT_TRUE(FAILED(pOther->Read(raster, none, kBoundarySheetEnd)));
    pOther->Release();

    EXPECT_EQ(pHAL->UnlockScanner(&lStatus), S_OK);
    EXPECT_EQ(CallControl(pHAL, KRNHAL_CC_CLOSE).hr, S_OK);
    pModule->Release();
    pHAL->Release();
}

TEST_F(InProcScanTest, APipelineProducesADuplexJobPageByPageWithItsMetaDataAndBackground) {
    IKRNHAL* pHAL = OpenHAL();
    ASSERT_NE(pHAL, nullptr);
    IKRNModule* pModule = nullptr;
    ASSERT_EQ(pHAL->QueryInterface(IID_IKRNModule, reinterpret_cast<void**>(&pModule)), S_OK);
    const std::u16string strSettings = testing_support::ChooseScanSettings(
        CallControl(pHAL, KRNHAL_CC_GET_SUPPORTED).text, testing_raster::DuplexGreyLetter());
    ASSERT_FALSE(strSettings.empty());
    Text settings(strSettings);
    ASSERT_EQ(pModule->Configure(nullptr, nullptr, 0, nullptr, settings), S_OK);

    testing_raster::ClientRasterBuffers buffers;
    std::string error;
    ASSERT_TRUE(buffers.Make(262144, 64, 4096, &error)) << error;
    // Before the lock the read is refused, and nothing is handed on.
    EXPECT_EQ(pModule->Produce(buffers.Blocks()), KRNHAL_E_NOT_LOCKED);
    LONG lStatus = -1;
    ASSERT_EQ(pHAL->LockScanner(static_cast<LONG>(GetCurrentProcessId()), &lStatus, 5000), S_OK);
    IKRNHAL* pOther = OpenHAL();
    ASSERT_NE(pOther, nullptr);

    testing_raster::SideAssembly sides;
    IRasterBlock* pDescriptor = nullptr;
    ASSERT_EQ(buffers.Blocks()->QueryInterface(IID_IRasterBlock, reinterpret_cast<void**>(&pDescriptor)),
              S_OK);
    LONG lBoundary = 0;
    for (unsigned call = 0; lBoundary != kBoundaryJobEnd && call < kSheets * kMaxProducePerSheet; ++call) {
        SCOPED_TRACE("Produce " + std::to_string(call + 1));
        buffers.Reset();
        ASSERT_EQ(pModule->Produce(buffers.Blocks()), S_OK);
        // The metadata text goes to the block current after the read: the first.
        BSTR strMeta = nullptr;
        ASSERT_EQ(pDescriptor->get_MetaData(&strMeta), S_OK);
        const std::u16string meta(strMeta, SysStringLen(strMeta));
        SysFreeString(strMeta);
        const std::vector<testing_raster::DeliveredBlock> blocks = buffers.Filled();
        // One Result a chunk, and the background data of both sides with the job's first read.
        EXPECT_EQ(testing_raster::CountResults(meta), blocks.size());
        ASSERT_FALSE(blocks.empty());
        ASSERT_TRUE(sides.Add(blocks, &error)) << error;
        lBoundary = blocks.back().boundary;
        if (call == 0) {
            SAFEARRAY* pFront = nullptr;
            SAFEARRAY* pBack = nullptr;
            ASSERT_EQ(buffers.Blocks()->get_FrontExtraData(&pFront), S_OK);
            ASSERT_EQ(buffers.Blocks()->get_BackExtraData(&pBack), S_OK);
            const std::vector<BYTE> front = Bytes(pFront);
            EXPECT_FALSE(front.empty());
            EXPECT_EQ(Bytes(pBack).size(), front.size());
            // Another application is told the scanner is busy all job long.
            LONG lOther = -1;
            EXPECT_EQ(pOther->LockScanner(static_cast<LONG>(GetCurrentProcessId()), &lOther, 0),
                      KRNHAL_E_BUSY);
        }
    }
    pDescriptor->Release();
    EXPECT_EQ(lBoundary, kBoundaryJobEnd);
    std::string order;
    for (const std::string& side : sides.Order()) {
        order += side;
    }
    EXPECT_EQ(order, "1F1B2F2B3F3B4F4B");

    // The feeder is empty now: the read fails, with the driver's no-paper code and the job's end
    // in the blocks.
    buffers.Reset();
    EXPECT_EQ(pModule->Produce(buffers.Blocks()), E_FAIL);
    EXPECT_EQ(buffers.FirstBlockErrorCode(), 7);
    EXPECT_EQ(buffers.BlocksBoundary(), kBoundaryJobEnd);

    EXPECT_EQ(pHAL->UnlockScanner(&lStatus), S_OK);
    pOther->Release();
    pModule->Release();
    pHAL->Release();
}

} // namespace
} // namespace halinproc_tests
