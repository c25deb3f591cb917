// The forwarding core of the in-process HAL. It owns no device: its first KRNHAL_CC_OPEN creates
// the HAL service's scanner object named by the client's HAL identity XML as a local server, tells
// it this process's identifier, and from then on hands LockScanner, UnlockScanner, Read and the
// control codes 1 to 34 (and the non-standard codes) to it unchanged. It answers
// KRNHAL_CC_GET_SCANNERS itself and refuses the standard codes from 35 up, so a client cannot
// claim another process's identity through it.
//
// Besides IKRNHAL it carries the operations behind the pipeline-module, memory-manager and
// UI-module faces: Configure and Produce (settings, the "Meta" buffer and one read per payload),
// CreateMMFile and ReleaseMMFile (shared files registered with the service) and raw_DLLPath (the
// configuration panel's module beside this one).
//
// Only LockScanner and UnlockScanner take the object's lock; every other operation runs on its
// caller's thread unlocked, and a client that calls them from several threads serialises them.
#pragma once

#include <array>
#include <atomic>
#include <string>

#include "interfaces/KRNHAL.h"
#include "interfaces/KRNIdentifiers.h"
#include "interfaces/KRNPipeline.h"
#include "interfaces/RasterMemoryManagerPtrs.h"
#include "platform/comsupp/com_ptr.h"
#include "platform/win32.h"
#include "support/log/LogClient.h"

_COM_SMARTPTR_TYPEDEF(IKRNAbort, IID_IKRNAbort);

class CKRNHALScannerInProc : public CLogClient {
public:
    CKRNHALScannerInProc();
    CKRNHALScannerInProc(const CKRNHALScannerInProc&) = delete;
    CKRNHALScannerInProc& operator=(const CKRNHALScannerInProc&) = delete;

    // The object's memory-manager face, without a reference; the core alone has none.
    virtual IKRNMemMgr* GetMemMgr();
    virtual HRESULT raw_LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout);
    virtual HRESULT raw_UnlockScanner(LONG* lpStatus);
    virtual HRESULT raw_Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary);
    virtual HRESULT raw_Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                                VARIANT* pvBufOut);
    virtual HRESULT Configure(IUnknown* pPrecursor, IUnknown* pAbortMonitor, BSTR strSettings);
    virtual HRESULT Produce(IUnknown* plData);
    virtual HRESULT CreateMMFile(BSTR strName, LONG lReqSize);
    virtual HRESULT ReleaseMMFile(BSTR strName);
    virtual HRESULT raw_DLLPath(BSTR* strDLLPath);

    virtual ~CKRNHALScannerInProc();

    // One control code through the object's own raw_Control, with a null output text and two
    // empty VARIANTs; an output text that comes back is freed.
    HRESULT SendHALControl(LONG lControlCode, const WCHAR* pszXMLIn);

    // Whether KRNHAL_CC_OPEN has made the service object.
    bool IsConnected() const { return m_pService.load() != nullptr; }
    bool IsLocked() const { return m_bLocked.load(); }
    // The metadata buffer Configure made, without a reference; null before.
    IVBuffer* MetaDataBuffer() const { return m_pMetaData; }

protected:
    // The texts the COM class fills in its constructor (empty in the core alone).
    std::u16string m_strModelShortName;
    std::array<std::u16string, kKRNHALInstanceCount> m_strServiceIds;
    std::u16string m_strOwnFileName;
    std::u16string m_strPanelFileName;

private:
    HRESULT OpenService(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn, VARIANT* pvBufOut);
    // Creates the service object of the identifier and tells it this process's identifier. The
    // object is kept when only the identifier call fails.
    HRESULT CreateService(const std::u16string& strRootText);
    HRESULT HALIDList(BSTR* strXMLOut);
    // A failure HRESULT of the service gets its "threw exception" line.
    HRESULT ServiceResult(HRESULT hr, const WCHAR* pszLine);
    HRESULT MakeMetaDataBuffer();
    // Reads the metadata header of the last read and hands its text and extra data to the payload.
    HRESULT HandOnMetaData(IRasterBlocks* pBlocks, IRasterBlock* pBlock);

    CRITICAL_SECTION m_Lock;
    std::atomic<bool> m_bLocked{false};
    std::atomic<IKRNHAL*> m_pService{nullptr};
    IVBufferPtr m_pMetaData;
    IKRNAbortPtr m_pAbortMonitor;
    CLSID m_ServiceClassId{};
};

// The path cut after its last backslash, the backslash kept. The search never examines the first
// character: a path with no backslash after it gives its first character alone.
std::u16string GetFolderOfPath(const std::u16string& strPath);
