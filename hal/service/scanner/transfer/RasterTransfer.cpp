// IKRNHAL Read on the scanner object: the checks, the per-call objects, the scan-in-progress flag,
// the block loop and the metadata buffer.
#include "hal/service/scanner/transfer/RasterTransfer.h"

#include <cstring>
#include <string>

#include "hal/service/scanner/CKRNHALScannerBase.h"
#include "hal/service/scanner/IHALServiceModule.h"
#include "hal/service/scanner/connection/OpenInProgress.h"
#include "hal/service/scanner/connection/ScanInProgress.h"
#include "interfaces/KRNHAL.h"
#include "interfaces/MetaDataHeader.h"
#include "interfaces/ScanLLD.h"
#include "interfaces/ScanLLDControlCodes.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/local_server.h"
#include "platform/ole32/remote/call_context.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"
#include "support/log/TraceText.h"
#include "support/utilities/ScopedLock.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

namespace {

constexpr char16_t kNoMetaData[] = u"None";

template <class Interface> HRESULT CreateRasterObject(REFCLSID rclsid, REFIID riid, Interface** ppObject) {
    return CoCreateInstance(rclsid, nullptr, CLSCTX_ALL, riid, reinterpret_cast<void**>(ppObject));
}

// Whether the caller of the current request is still there and the service goes on: between
// chunks a Read asks, so that a client killed in the middle of a job or a service stop does not
// leave the device scanning for nobody.
HRESULT CheckCallerAndService() {
    if (CoTestCancel() == RPC_E_CALL_CANCELED) {
        return RPC_E_CALL_CANCELED;
    }
    IHALServiceModule* pModule = GetHALServiceModule();
    if (pModule != nullptr && pModule->IsStopping()) {
        return CO_E_SERVER_STOPPING;
    }
    return S_OK;
}

} // namespace

HRESULT CRasterTransfer::CreateObjects(BSTR strRasterName, const WCHAR* pszMetaName) {
    bool bCreateFailed = false;
    HRESULT hr = m_context.buffers.Attach(strRasterName, &m_pRaster, &bCreateFailed);
    if (FAILED(hr)) {
        if (bCreateFailed) {
            KRN_LOG_ERROR(m_context.log, u"raw_Read failed to create VBuffer");
        } else {
            KRN_LOG_ERROR(m_context.log, u"raw_Read failed to open the raster buffer %s, Result=0x%08X",
                          TextOrNull(strRasterName), static_cast<unsigned>(hr));
        }
        return hr;
    }
    if (pszMetaName != nullptr) {
        CComBSTR bstrMetaName(pszMetaName);
        hr = m_context.buffers.Attach(bstrMetaName, &m_pMeta, &bCreateFailed);
        if (SUCCEEDED(hr)) {
            hr = m_pMeta->get_Size(&m_ullMetaSize);
        }
        if (FAILED(hr)) {
            if (bCreateFailed) {
                KRN_LOG_ERROR(m_context.log, u"raw_Read failed to create Meta VBuffer");
            } else {
                KRN_LOG_ERROR(m_context.log, u"raw_Read failed to open the metadata buffer %s, Result=0x%08X",
                              pszMetaName, static_cast<unsigned>(hr));
            }
            return hr;
        }
        // From here on the buffer holds this call's header or none: never the last call's.
        ClearMetaDataHeader();
    }
    hr = CreateRasterObject(CLSID_RasterBlocks, IID_IRasterBlocks, &m_pBlocks);
    if (FAILED(hr)) {
        KRN_LOG_ERROR(m_context.log, u"raw_Read failed to create RasterBlocks");
    }
    return hr;
}

HRESULT CRasterTransfer::LayBlocks() {
    HRESULT hr = m_pBlocks->putref_SharedBuffer(m_pRaster);
    if (SUCCEEDED(hr)) {
        hr = m_pBlocks->QueryInterface(IID_IRasterBlock, reinterpret_cast<void**>(&m_pBlocksDescriptor));
    }
    if (FAILED(hr)) {
        KRN_LOG_ERROR(m_context.log,
                      u"raw_Read failed to lay the RasterBlocks over the raster buffer, Result=0x%08X",
                      static_cast<unsigned>(hr));
        return hr;
    }
    return m_pBlocks->MoveFirst();
}

void CRasterTransfer::ClearMetaDataHeader() {
    if (m_pMeta == nullptr || m_ullMetaSize < krn_interfaces::kMetaDataHeaderSize) {
        return;
    }
    BYTE* pView = nullptr;
    if (SUCCEEDED(m_pMeta->MapView(0, krn_interfaces::kMetaDataHeaderSize, &pView)) && pView != nullptr) {
        std::memset(pView, 0, krn_interfaces::kMetaDataHeaderSize);
        m_pMeta->UnmapView(pView);
    }
}

HRESULT CRasterTransfer::MetaDataFitsCheck(std::uint64_t ullBytes) {
    if (ullBytes <= m_ullMetaSize) {
        return S_OK;
    }
    KRN_LOG_ERROR(m_context.log,
                  u"raw_Read the meta data does not fit the metadata buffer: %S bytes needed, %S there",
                  std::to_string(ullBytes).c_str(), std::to_string(m_ullMetaSize).c_str());
    return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
}

HRESULT CRasterTransfer::WriteMetaData(HRESULT hr) {
    if (m_pMeta == nullptr) {
        return hr;
    }
    std::u16string strText;
    if (!m_Operation.Text(strText)) {
        strText.clear();
    }
    std::uint64_t ullBytes = 0;
    if (!krn_interfaces::MetaDataBytes(strText.size(), m_Background.size(), &ullBytes)) {
        ullBytes = UINT64_MAX;
    }
    HRESULT hrWrite = MetaDataFitsCheck(ullBytes);
    BYTE* pView = nullptr;
    if (SUCCEEDED(hrWrite)) {
        hrWrite = m_pMeta->MapView(0, ullBytes, &pView);
        if (SUCCEEDED(hrWrite) && pView == nullptr) {
            hrWrite = E_OUTOFMEMORY;
        }
    }
    if (SUCCEEDED(hrWrite)) {
        krn_interfaces::WriteMetaData(pView, ullBytes, strText, m_Background.data(), m_Background.size(),
                                      krn_interfaces::kMetaDataSideBoth);
        m_pMeta->UnmapView(pView);
        return hr;
    }
    ClearMetaDataHeader();
    // A call that failed already keeps its own reason.
    return FAILED(hr) ? hr : hrWrite;
}

HRESULT CKRNHALScannerBase::raw_Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) {
    // Another object's open further up this thread's stack could not return before a Read run
    // here had ended its job: a caller in another process waits parked until that open has
    // returned.
    if (COpenInProgress::OnThisThread()) {
        const auto copy = [](BSTR text) {
            return text == nullptr ? CComBSTR() : CComBSTR(static_cast<int>(SysStringLen(text)), text);
        };
        if (ParkCurrentCall(ParkedRead{copy(strMMRasterName), copy(strMMMetaData), lSessionBoundary})) {
            return S_OK; // not sent: the parked answer is
        }
    }
    HRESULT hr = S_OK;
    CFuncTraceHolder trace(BeginFuncTrace(*this, u"raw_Read"));
    if (trace && IsTracingData(*this)) {
        trace->SetReturnHResult(&hr, u"strMMRasterName = %s, strMMMetaData = %s, lSessionBoundary = 0x%08X",
                                TextOrNull(strMMRasterName), TextOrNull(strMMMetaData),
                                static_cast<unsigned>(lSessionBoundary));
        trace->AddOutParams(u"hr = 0x%08X", &hr, TraceParamInt, nullptr);
    }
    if (m_pOperationStore == nullptr || m_pResultStore == nullptr) {
        hr = E_UNEXPECTED;
        return hr;
    }
    {
        CScopedLock lock(&m_ObjectLock);
        // The driver would refuse the second Read of one connection at once; the running Read
        // keeps its Operation document.
        if (m_bReading) {
            KRN_LOG_ERROR(*this, u"raw_Read another Read of this object is in progress");
            hr = E_FAIL;
            return hr;
        }
    }
    m_pOperationStore->LoadXML(u"<Operation/>");
    const ConnectionState connection = Connection();
    if (!connection.bLocked) {
        KRN_LOG_ERROR(*this, u"raw_Read HAL is not locked");
        hr = KRNHAL_E_NOT_LOCKED;
        return hr;
    }
    if (lSessionBoundary < kBoundaryInsideSide || lSessionBoundary > kBoundaryJobEnd) {
        KRN_LOG_ERROR(*this, u"raw_Read Unknown session level 0x%08X",
                      static_cast<unsigned>(lSessionBoundary));
        hr = KRNHAL_E_BAD_SESSION_LEVEL;
        return hr;
    }
    {
        CScopedLock lock(&m_ObjectLock);
        m_bReading = true;
    }
    const bool bWithMeta = strMMMetaData != nullptr && std::u16string_view(strMMMetaData) != kNoMetaData;
    RasterTransferContext context{
        *this, m_LLD, connection.pvDevHandle, *m_pResultStore, *m_pOperationStore, m_RasterBuffers, [this] {
            return CheckReadGoesOn();
        }};
    {
        CRasterTransfer transfer(context);
        hr = transfer.CreateObjects(strMMRasterName,
                                    bWithMeta ? static_cast<const WCHAR*>(strMMMetaData) : nullptr);
        if (SUCCEEDED(hr)) {
            if (m_pScanInProgress != nullptr) {
                m_pScanInProgress->Set(this, m_dwOwnerProcessId.load());
            }
            // Blocks without a first block end the call with their answer: nothing is read.
            hr = transfer.LayBlocks();
            if (hr == S_OK) {
                hr = transfer.WriteMetaData(transfer.ReadBlocks(lSessionBoundary));
                if (hr == S_FALSE) {
                    hr = S_OK; // the raster blocks ran out
                }
            }
        }
        // A driver call that ended early (its job cancelled for a caller that went) fails: the
        // reason is the caller's, and the job ends as for a caller found gone between chunks.
        if (FAILED(hr) && hr != RPC_E_CALL_CANCELED && hr != CO_E_SERVER_STOPPING) {
            const HRESULT hrWhy = CheckReadGoesOn();
            if (hrWhy == RPC_E_CALL_CANCELED || hrWhy == CO_E_SERVER_STOPPING) {
                hr = hrWhy;
            }
        }
        if (hr == RPC_E_CALL_CANCELED || hr == CO_E_SERVER_STOPPING) {
            EndJobForGoneCaller(hr, connection.pvDevHandle);
        }
    }
    FinishRead();
    return hr;
}

HRESULT CKRNHALScannerBase::CheckReadGoesOn() {
    if (const HRESULT hr = CheckCallerAndService(); hr != S_OK) {
        return hr;
    }
    CScopedLock lock(&m_ObjectLock);
    if (m_bOwnerGone) {
        return RPC_E_CALL_CANCELED;
    }
    // An unlock or close of the object came: the job ends, and they follow the Read.
    return m_JobEnd != JobEnd::None ? E_ABORT : S_OK;
}

void CKRNHALScannerBase::EndJobForGoneCaller(HRESULT hrWhy, void* pvDevHandle) {
    KRN_LOG_ERROR(*this,
                  hrWhy == RPC_E_CALL_CANCELED
                      ? u"raw_Read the client has gone: the scan is cancelled, scanner %s"
                      : u"raw_Read the service is stopping: the scan is cancelled, scanner %s",
                  m_strDevicePath.c_str());
    CComBSTR bstrResult;
    m_LLD.Control(pvDevHandle, LLD_CC_CANCEL_OPERATION, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                  bstrResult);
    UnlockConnection(u"Attempting to close the scanner: %s");
}
