// IKRNHAL between two real processes: this process serves a test class, krnhal_client calls it
// through the proxy. The HAL's status values 12 and 170 cross as they are, as do failure codes,
// and both VARIANTs of Control travel in and back.
#include <gtest/gtest.h>

#include <unistd.h>

#include "interfaces/KRNHALRemote.h"
#include "interfaces/tests/PeerProcess.h"
#include "interfaces/tests/TestKRNHAL.h"
#include "platform/ole32/apartment.h"
#include "platform/ole32/class_factory.h"
#include "platform/ole32/com_object.h"
#include "platform/ole32/local_server.h"
#include "platform/oleaut32/safearray.h"

namespace {

// What the served object received from the client. The test reads it after the client process has
// ended.
struct Seen {
    LONG lockPid = 0;
    DWORD lockTimeout = 0;
    std::u16string readRaster;
    std::u16string readMeta;
    LONG readLevel = 0;
};
Seen g_seen;

class TestHal : public platform::DispatchWithoutTypeInfo<IKRNHAL>, public platform::ComObjectRoot {
public:
    HRESULT STDMETHODCALLTYPE LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) override {
        g_seen.lockPid = lPID;
        g_seen.lockTimeout = dwTimeout;
        *lpStatus = 0;
        return S_OK;
    }
    // A failure code together with a written out parameter: the client must see both, as "unlock
    // hr=12 status=0".
    HRESULT STDMETHODCALLTYPE UnlockScanner(LONG* lpStatus) override {
        *lpStatus = 0;
        return KRNHAL_E_LLD_FAILED;
    }
    HRESULT STDMETHODCALLTYPE Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                                      VARIANT* pvBufOut) override {
        // The switch looks at the code field alone, so value or flag bits in lCC do not change
        // which case runs.
        switch (SplitControlCode(lCC).code) {
        // The answer joins the input string and one digit, so ulVal has to be 0 to 9: "request"
        // and 7 give "status:request:7".
        case KRNHAL_CC_STATUS: {
            // The value goes into the typed output; the input comes back changed.
            std::u16string answer = u"status:" + std::u16string(strXMLIn, SysStringLen(strXMLIn)) + u":" +
                                    std::u16string(1, static_cast<char16_t>(u'0' + pvBufIn->ulVal));
            *strXMLOut = SysAllocString(answer.c_str());
            // Only the value is written; the type stays the VT_I4 that the client chose, and
            // 0x1234 prints there as 4660.
            pvBufOut->lVal = 0x1234;
            // The old content is released before the type changes. The new string then belongs to
            // the caller, whose VariantClear frees it.
            VariantClear(pvBufIn);
            pvBufIn->vt = VT_BSTR;
            pvBufIn->bstrVal = SysAllocString(u"changed");
            return KRNHAL_E_LLD_FAILED;
        }
        // Nothing is written here, so the client prints a null string and two empty VARIANTs
        // beside the code 170.
        case KRNHAL_CC_OPEN:
            return KRNHAL_E_BUSY;
        case KRNHAL_CC_PASS_THROUGH: {
            // The array passes to the caller through pvBufOut and is not destroyed here. The value
            // 250 would show a byte taken as signed on the way.
            SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 3);
            static_cast<BYTE*>(bytes->pvData)[0] = 1;
            static_cast<BYTE*>(bytes->pvData)[1] = 2;
            static_cast<BYTE*>(bytes->pvData)[2] = 250;
            VariantClear(pvBufOut);
            pvBufOut->vt = VT_ARRAY | VT_UI1;
            pvBufOut->parray = bytes;
            return S_OK;
        }
        default:
            return E_NOTIMPL;
        }
    }
    // The strings are copied by their stored length, since the BSTRs belong to the caller and need
    // not outlive the call.
    HRESULT STDMETHODCALLTYPE Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) override {
        g_seen.readRaster.assign(strMMRasterName, SysStringLen(strMMRasterName));
        g_seen.readMeta.assign(strMMMetaData, SysStringLen(strMMMetaData));
        g_seen.readLevel = lSessionBoundary;
        return KRNHAL_E_BAD_SESSION_LEVEL;
    }

protected:
    void* FindInterface(REFIID riid) override {
        // IKRNHAL derives from IDispatch, so one pointer answers for both.
        if (IsEqualIID(riid, IID_IKRNHAL) || IsEqualIID(riid, IID_IDispatch)) {
            return static_cast<IKRNHAL*>(this);
        }
        return nullptr;
    }
};

// Serves TestHal from this process, runs the client against it and compares the client's printed
// lines with what the methods returned. The set-up order matters: the class must be registered
// before the client asks for it.
TEST(KRNHALRemoteTest, StatusValuesAndVariantsCrossBothWays) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_TRUE(krn_interfaces::RegisterKRNHALRemoting());
    EXPECT_TRUE(krn_interfaces::RegisterKRNHALRemoting()) << "a second registration is harmless";
    platform::ServerLocks locks;
    IClassFactory* factory = nullptr;
    ASSERT_EQ(platform::ClassFactory::Create(&platform::ComObject<TestHal>::Create, &locks, IID_IClassFactory,
                                             reinterpret_cast<void**>(&factory)),
              S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(
        CoRegisterClassObject(CLSID_TestKRNHAL, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie),
        S_OK);

    // Run returns after the client has ended or been given up on, and dispatches this thread's
    // messages meanwhile. The checks of g_seen therefore have to follow it.
    const peer_process::Result client = peer_process::Run(KRN_KRNHAL_CLIENT, {});
    EXPECT_EQ(client.exitCode, 0);
    EXPECT_EQ(client.output, "status hr=12 out=status:request:7 in=bstr:changed bufout=vt3:4660\n"
                             "open hr=170 out=(null) in=vt0:0 bufout=vt0:0\n"
                             "passthrough hr=0 out=(null) in=vt0:0 bufout=bytes:1,2,250\n"
                             "lock hr=0 status=0\n"
                             "read hr=0xE0010007\n"
                             "unlock hr=12 status=0\n");
    EXPECT_GT(g_seen.lockPid, 0);
    // A process id other than our own shows that the call crossed a process boundary.
    EXPECT_NE(g_seen.lockPid, static_cast<LONG>(::getpid()));
    EXPECT_EQ(g_seen.lockTimeout, 250u);
    EXPECT_EQ(g_seen.readRaster, u"raster");
    EXPECT_EQ(g_seen.readMeta, u"None");
    EXPECT_EQ(g_seen.readLevel, 7);

    // The class is withdrawn before the server stops and the factory reference is dropped, all
    // while COM is still initialized.
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    platform::StopLocalServer();
    factory->Release();
    CoUninitialize();
}

// The low byte is the code, the middle 16 bits the value and the bits above them the flags:
// 0x7F12340E gives 0x0E, 0x1234 and 0x7F. In 0x0000FF07 the FF belongs to the value, so the code
// is still 07. The top bit marks a code as not standard, while 0x0100000E with a lower flag bit
// remains standard.
TEST(KRNHALRemoteTest, StandardControlCodeSplitsIntoItsFields) {
    const KRNHALControlCode split = SplitControlCode(0x7F12340E);
    EXPECT_EQ(split.code, KRNHAL_CC_OPEN);
    EXPECT_EQ(split.value, 0x1234);
    EXPECT_EQ(split.flags, 0x7F);
    EXPECT_EQ(SplitControlCode(0x0000FF07).code, KRNHAL_CC_GET_CURRENT);
    EXPECT_FALSE(IsStandardControlCode(static_cast<LONG>(0x80000007)));
    EXPECT_TRUE(IsStandardControlCode(0x0100000E));
}

} // namespace
