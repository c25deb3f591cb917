// The operations behind the pipeline-module, memory-manager and UI-module faces.
#include <cstring>
#include <string>
#include <utility>

#include "hal/inproc/CKRNHALScannerInProc.h"
#include "interfaces/MetaDataHeader.h"
#include "interfaces/ScanLLD.h"
#include "platform/text/unicode.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"
#include "support/log/TraceText.h"

// Turns pipeline, shared-memory and panel requests into control codes and reads on the core.
// Configure stores the abort monitor, sends the settings and makes the metadata buffer. Produce
// then gives raw_Read the names of the payload's shared buffer and of the metadata buffer, and
// hands the metadata found afterwards to the payload; the calls carry names, the buffers carry the
// data. Without a metadata buffer Produce sends kKRNHALNoMetaData instead, but raw_Read still
// needs a lock and an open service. CreateMMFile and ReleaseMMFile wrap a buffer name in XML for
// SendHALControl.
_COM_SMARTPTR_TYPEDEF(IUnknown, IID_IUnknown);

namespace {

// In bytes: 0x100000 is 1,048,576, or 1 MiB.
constexpr ULONGLONG kMetaDataBufferSize = 0x100000;
constexpr char16_t kMetaDataBufferName[] = u"Meta";
// Every Produce reads one page.
constexpr LONG kProduceLevel = 3;
// In characters, with the terminator: the longest path that raw_DLLPath accepts has 1023.
constexpr DWORD kModulePathCapacity = 1024;

// The name as element text: the service reads it back as the same characters.
std::u16string EscapedName(BSTR strName) {
    std::u16string strEscaped;
    // A null name gives an empty text, and the copy ends at the first zero character even if the
    // BSTR is longer.
    for (const char16_t* p = strName; p != nullptr && *p != 0; ++p) {
        switch (*p) {
        // Each source character is examined once, so the ampersand that begins an entity is not
        // escaped a second time. Quotes can stay as they are in element text.
        case u'&':
            strEscaped += u"&amp;";
            break;
        case u'<':
            strEscaped += u"&lt;";
            break;
        case u'>':
            strEscaped += u"&gt;";
            break;
        default:
            strEscaped += *p;
        }
    }
    return strEscaped;
}

} // namespace

std::u16string GetFolderOfPath(const std::u16string& strPath) {
    if (strPath.empty()) {
        return {};
    }
    // The empty path has to be gone by now, since size() - 1 would wrap around to a huge index.
    std::size_t i = strPath.size() - 1;
    // For C:\bin\a.dll the search stops at index 6, and the first seven characters, C:\bin\, are
    // returned.
    while (i > 0 && strPath[i] != u'\\') {
        --i;
    }
    return strPath.substr(0, i + 1);
}

HRESULT CKRNHALScannerInProc::Configure(IUnknown* pPrecursor, IUnknown* pAbortMonitor, BSTR strSettings) {
    // Both refusals below return this value as it stands.
    HRESULT hr = E_INVALIDARG;
    CTracedCall trace(*this, u"Configure", TraceDetail::WithData, ReturnsHResult(&hr),
                      u"modPrecursor = 0x%08X, strSettings = 0x%08X", TracePointer(pPrecursor),
                      TracePointer(strSettings));
    // The monitor is taken before any check, so a refused configuration replaces it too.
    if (pAbortMonitor != static_cast<IUnknown*>(m_pAbortMonitor.GetInterfacePtr())) {
        // The old monitor is let go first, so a null argument simply removes it. If the new object
        // does not offer IKRNAbort the member stays null, and Produce runs without an abort check.
        m_pAbortMonitor = nullptr;
        if (pAbortMonitor != nullptr) {
            pAbortMonitor->QueryInterface(IID_IKRNAbort, reinterpret_cast<void**>(&m_pAbortMonitor));
        }
    }
    if (pPrecursor != nullptr) {
        KRN_LOG_ERROR(*this, u"Source module with a Precursor is not a valid configuration");
        return hr;
    }
    if (strSettings == nullptr) {
        KRN_LOG_ERROR(*this, u"No configuration information provided");
        return hr;
    }
    hr = SendHALControl(KRNHAL_CC_SET_CURRENT, strSettings);
    if (hr != S_OK) {
        KRN_LOG_ERROR(*this, u"Failed setting current HAL Configuration");
    }
    // The buffer is made once and kept for later configurations. It is made even when the settings
    // were refused, and its own error is reported only if the settings succeeded.
    if (m_pMetaData == nullptr) {
        const HRESULT hrBuffer = MakeMetaDataBuffer();
        if (hr == S_OK) {
            hr = hrBuffer;
        }
    }
    return hr;
}

HRESULT CKRNHALScannerInProc::MakeMetaDataBuffer() {
    IVBufferPtr pBuffer;
    HRESULT hr = CoCreateInstance(CLSID_VBuffer, nullptr, CLSCTX_ALL, IID_IVBuffer,
                                  reinterpret_cast<void**>(&pBuffer));
    if (FAILED(hr)) {
        KRN_LOG_ERROR(*this, u"Problem creating Meta Data Buffer");
    }
    if (SUCCEEDED(hr)) {
        BSTR strName = SysAllocString(kMetaDataBufferName);
        hr = strName != nullptr ? pBuffer->Create(kMetaDataBufferSize, strName) : E_OUTOFMEMORY;
        SysFreeString(strName);
    }
    if (FAILED(hr)) {
        KRN_LOG_ERROR(*this, u"Problem allocating buffer");
        return hr;
    }
    // The member is set only after both creation steps have succeeded, so it is either null or
    // usable, and after a failure the next Configure tries again.
    m_pMetaData = std::move(pBuffer);
    return S_OK;
}

HRESULT CKRNHALScannerInProc::Produce(IUnknown* plData) {
    HRESULT hr = S_OK;
    CTracedCall trace(*this, u"Produce", TraceDetail::WithData, ReturnsHResult(&hr), u"plData = 0x%08X",
                      TracePointer(plData));
    IRasterBlocksPtr pBlocks;
    IRasterBlockPtr pBlock;
    if (plData != nullptr) {
        // IRasterBlocks is required, because it supplies the shared buffer. IRasterBlock is
        // optional: without it the page is still read, but the metadata text is not handed on.
        plData->QueryInterface(IID_IRasterBlocks, reinterpret_cast<void**>(&pBlocks));
        plData->QueryInterface(IID_IRasterBlock, reinterpret_cast<void**>(&pBlock));
    }
    IUnknownPtr pShared;
    IVBufferPtr pRaster;
    BSTR strRasterName = nullptr;
    BSTR strMetaName = nullptr;
    if (pBlocks == nullptr) {
        KRN_LOG_ERROR(*this, u"The Payload is invalid");
        hr = E_INVALIDARG;
    } else if (FAILED(pBlocks->get_SharedBuffer(&pShared)) || pShared == nullptr ||
               FAILED(pShared->QueryInterface(IID_IVBuffer, reinterpret_cast<void**>(&pRaster)))) {
        KRN_LOG_ERROR(*this, u"The Payload contains an invalid virtual buffer");
        hr = E_INVALIDARG;
    } else {
        hr = pRaster->get_Name(&strRasterName);
        if (SUCCEEDED(hr)) {
            hr = m_pMetaData != nullptr
                     ? m_pMetaData->get_Name(&strMetaName)
                     : ((strMetaName = SysAllocString(kKRNHALNoMetaData)) != nullptr ? S_OK : E_OUTOFMEMORY);
        }
    }
    if (SUCCEEDED(hr)) {
        // A read that writes no metadata must not hand on the header of an earlier one.
        BYTE* pbyHeader = nullptr;
        // If the header cannot be mapped, the clearing is skipped and the read still takes place.
        if (m_pMetaData != nullptr &&
            SUCCEEDED(m_pMetaData->MapView(0, krn_interfaces::kMetaDataHeaderSize, &pbyHeader))) {
            std::memset(pbyHeader, 0, krn_interfaces::kMetaDataHeaderSize);
            m_pMetaData->UnmapView(pbyHeader);
        }
        hr = raw_Read(strRasterName, strMetaName, kProduceLevel);
        // This runs after a failed read as well, but a metadata error never replaces the read's
        // own error.
        if (m_pMetaData != nullptr) {
            const HRESULT hrMeta = HandOnMetaData(pBlocks, pBlock);
            if (SUCCEEDED(hr) && FAILED(hrMeta)) {
                hr = hrMeta;
            }
        }
        // The monitor is asked once, after the read has returned, so an abort does not interrupt a
        // read in progress. If the question itself fails, that failure replaces the read's result.
        BOOL bAbort = FALSE;
        const HRESULT hrAbort = m_pAbortMonitor != nullptr ? m_pAbortMonitor->IsAborted(&bAbort) : S_OK;
        if (FAILED(hrAbort)) {
            hr = hrAbort;
        } else if (bAbort) {
            // The results of the cancel and of the boundary change are ignored: the caller gets
            // E_ABORT either way.
            SendHALControl(KRNHAL_CC_CANCEL_OPERATION, nullptr);
            pBlocks->put_SessionBoundary(kBoundaryJobEnd);
            hr = E_ABORT;
        }
    }
    // Every path comes through here, and names that were never obtained are still null, which
    // SysFreeString accepts.
    SysFreeString(strRasterName);
    SysFreeString(strMetaName);
    return hr;
}

HRESULT CKRNHALScannerInProc::HandOnMetaData(IRasterBlocks* pBlocks, IRasterBlock* pBlock) {
    ULONGLONG ullSize = 0;
    HRESULT hr = m_pMetaData->get_Size(&ullSize);
    BYTE* pbyView = nullptr;
    if (SUCCEEDED(hr)) {
        // The whole buffer is mapped, and the same size goes to ReadMetaData as the limit of what
        // it may read.
        hr = m_pMetaData->MapView(0, ullSize, &pbyView);
    }
    if (FAILED(hr)) {
        return hr;
    }
    // The buffer is the service's to write: a header that does not hold up hands nothing on.
    krn_interfaces::MetaDataContents contents;
    if (krn_interfaces::ReadMetaData(pbyView, ullSize, &contents)) {
        if (pBlock != nullptr) {
            BSTR strText = SysAllocStringLen(contents.text.data(), static_cast<UINT>(contents.text.size()));
            hr = strText != nullptr ? pBlock->put_MetaData(strText) : E_OUTOFMEMORY;
            SysFreeString(strText);
        }
        const BYTE* pbyExtra = contents.extra.data();
        const auto ulLength = static_cast<ULONG>(contents.extra.size());
        // Extra data is handed on only if the text was accepted or there was no block to take it.
        if (SUCCEEDED(hr) && ulLength != 0) {
            switch (contents.sideCode) {
            case krn_interfaces::kMetaDataSideFront:
                hr = pBlocks->put_FrontExtraData(pbyExtra, ulLength);
                break;
            case krn_interfaces::kMetaDataSideBack:
                hr = pBlocks->put_BackExtraData(pbyExtra, ulLength);
                break;
            case krn_interfaces::kMetaDataSideBoth:
                // The two sides lie one after the other in equal halves: with 1000 bytes the front
                // gets 0 to 499 and the back 500 to 999.
                hr = pBlocks->put_FrontExtraData(pbyExtra, ulLength / 2);
                if (SUCCEEDED(hr)) {
                    hr = pBlocks->put_BackExtraData(pbyExtra + ulLength / 2, ulLength / 2);
                }
                break;
            // With any other side code the extra data is dropped and the result stays a success.
            default:
                break;
            }
        }
    }
    // Failures after the mapping only set hr and do not return early, so the view is released on
    // each of those paths.
    m_pMetaData->UnmapView(pbyView);
    return hr;
}

HRESULT CKRNHALScannerInProc::CreateMMFile(BSTR strName, LONG lReqSize) {
    HRESULT hr = S_OK;
    CTracedCall trace(*this, u"CreateMMFile", TraceDetail::WithData, ReturnsHResult(&hr),
                      u"strName = %s, lReqSize = %d", TextOrNull(strName), static_cast<int>(lReqSize));
    // The size goes out as decimal digits, with a minus sign if negative; no range is applied
    // here.
    const std::u16string strXML = u"<Parameters><MMFName>" + EscapedName(strName) + u"</MMFName><ReqSize>" +
                                  platform::Utf8ToUtf16(std::to_string(lReqSize)) +
                                  u"</ReqSize></Parameters>";
    hr = SendHALControl(KRNHAL_CC_ALLOCATEVBUFF, strXML.c_str());
    return hr;
}

HRESULT CKRNHALScannerInProc::ReleaseMMFile(BSTR strName) {
    HRESULT hr = S_OK;
    CTracedCall trace(*this, u"ReleaseMMFile", TraceDetail::WithData, ReturnsHResult(&hr), u"strName = %s",
                      TextOrNull(strName));
    // The name is escaped just as in CreateMMFile, so the same name yields the same element text
    // in both requests.
    const std::u16string strXML =
        u"<Parameters><MMFName>" + EscapedName(strName) + u"</MMFName></Parameters>";
    hr = SendHALControl(KRNHAL_CC_RELEASEVBUFF, strXML.c_str());
    return hr;
}

HRESULT CKRNHALScannerInProc::raw_DLLPath(BSTR* strDLLPath) {
    HRESULT hr = S_OK;
    CTracedCall trace(*this, u"raw_DLLPath", TraceDetail::WithData, ReturnsHResult(&hr),
                      u"strDLLPath = 0x%08X", TracePointer(strDLLPath));
    if (strDLLPath == nullptr) {
        hr = E_FAIL;
        return hr;
    }
    *strDLLPath = nullptr;
    // A path that cannot be read (the module is not loaded under its own name, or its path does
    // not fit) is a failure the caller sees.
    WCHAR szPath[kModulePathCapacity] = {};
    // Clears any older error of this thread, so that the value read below comes from the two
    // module calls.
    SetLastError(ERROR_SUCCESS);
    const HMODULE hModule = GetModuleHandleW(m_strOwnFileName.c_str());
    const DWORD dwLength = hModule != nullptr ? GetModuleFileNameW(hModule, szPath, kModulePathCapacity) : 0;
    // GetModuleFileNameW returns the full capacity when it had to cut the path, so a length of
    // 1024 means the path did not fit. Zero covers both a module that was not found and a failed
    // query.
    if (dwLength == 0 || dwLength >= kModulePathCapacity) {
        const DWORD dwError = GetLastError();
        // Converting ERROR_SUCCESS would give S_OK, so a failure without an error code becomes
        // E_FAIL.
        hr = dwLength >= kModulePathCapacity
                 ? HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)
                 : (dwError != ERROR_SUCCESS ? HRESULT_FROM_WIN32(dwError) : E_FAIL);
        return hr;
    }
    // With this module at C:\scan\halinproc.dll the result is C:\scan\cfgpanel.dll. Whether the
    // panel file exists is not checked.
    const std::u16string strPanel = GetFolderOfPath(std::u16string(szPath, dwLength)) + m_strPanelFileName;
    *strDLLPath = SysAllocStringLen(strPanel.data(), static_cast<UINT>(strPanel.size()));
    // On success the caller owns the string and frees it with SysFreeString.
    hr = *strDLLPath != nullptr ? S_OK : E_OUTOFMEMORY;
    return hr;
}
