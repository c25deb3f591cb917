// The memory codes: raster blocks made for the client (KRNHAL_CC_ALLOCATE_RBLOCKS,
// KRNHAL_CC_RELEASE_RBLOCKS) and the client's own file mappings that the service keeps open
// (KRNHAL_CC_ALLOCATEVBUFF, KRNHAL_CC_RELEASEVBUFF).
#include "hal/service/scanner/CKRNHALScannerBase.h"

#include "hal/service/scanner/connection/CallerIdentity.h"
#include "hal/service/scanner/control/HALLimits.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/interface_id.h"
#include "platform/text/format.h"
#include "support/log/LogLine.h"
#include "support/log/TraceText.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

namespace {

// A client's request text in a store of its own; false when it does not parse or has no root.
bool LoadRequest(MSXML6StoreSTL& store, BSTR strXMLIn) {
    // The order matters: null text never reaches the parser, and the root is sought only in a text
    // that parsed.
    return strXMLIn != nullptr && store.LoadXML(strXMLIn) && store.GoRoot();
}

// Must follow the failed call closely, before another call changes the thread's last error. Error
// 5 becomes 0x80070005; 0 would turn into S_OK and hide the failure, so the default is used
// instead.
HRESULT LastErrorOr(HRESULT hrDefault) {
    const DWORD dwError = GetLastError();
    return dwError != 0 ? HRESULT_FROM_WIN32(dwError) : hrDefault;
}

} // namespace

// Drops the former blocks first, creates a new blocks object, has it allocate, and answers with
// the name of its shared buffer, by which the client can find the memory. One object is held at a
// time, and a request refused further down has already given up the earlier blocks. An object
// created before a later failure stays in m_pRasterBlocks until the next allocate or release.
HRESULT CKRNHALScannerBase::AllocateRasterBlocks(BSTR strXMLIn, BSTR* strXMLOut) {
    ReleaseRasterBlocks();
    HRESULT hr = CoCreateInstance(CLSID_RasterBlocks, nullptr, CLSCTX_ALL, IID_IRasterBlocks,
                                  reinterpret_cast<void**>(&m_pRasterBlocks));
    if (FAILED(hr)) {
        // Leaves nothing for ReleaseRasterBlocks to release.
        m_pRasterBlocks = nullptr;
        return hr;
    }
    MSXML6StoreSTL request;
    if (!LoadRequest(request, strXMLIn)) {
        KRN_LOG_ERROR(*this, u"KRNHAL_CC_ALLOCATE_RBLOCKS problem with strXMLIn");
        return E_INVALIDARG;
    }
    // The default -1 marks a missing size and fails the range check below, as does a BlockSize of
    // 0, which would otherwise be a division by zero. A MemSize of 0 passes and asks for no
    // blocks.
    const int iMemSize = request.GetIntAt(u"/Allocate/MemSize", -1);
    const int iBlockSize = request.GetIntAt(u"/Allocate/BlockSize", -1);
    // Both sizes are needed; a block holds at least one byte and the whole stays within what one
    // client may ask of the service.
    if (iMemSize < 0 || iBlockSize <= 0 || iMemSize > kMaxRasterMemorySize) {
        KRN_LOG_ERROR(*this, u"KRNHAL_CC_ALLOCATE_RBLOCKS refused MemSize %d, BlockSize %d", iMemSize,
                      iBlockSize);
        return E_INVALIDARG;
    }
    // Takes the block size first, then the count, which is rounded down: MemSize 1000000 with
    // BlockSize 65536 gives 15 blocks, 983040 bytes, and the remaining 16960 bytes are not
    // allocated.
    hr = m_pRasterBlocks->AllocateBlocks(static_cast<ULONGLONG>(iBlockSize),
                                         static_cast<ULONGLONG>(iMemSize / iBlockSize));
    // Success codes other than S_OK count as failure too and become E_FAIL, so the client never
    // sees a success without a reply.
    if (hr != S_OK) {
        return FAILED(hr) ? hr : E_FAIL;
    }
    IUnknown* pBuffer = nullptr;
    hr = m_pRasterBlocks->get_SharedBuffer(&pBuffer);
    if (FAILED(hr) || pBuffer == nullptr) {
        return FAILED(hr) ? hr : E_FAIL;
    }
    IMMName* pName = nullptr;
    // Clears an error left by earlier calls, which LastErrorOr would otherwise report as the cause
    // of this failure.
    SetLastError(0);
    hr = pBuffer->QueryInterface(IID_IMMName, reinterpret_cast<void**>(&pName));
    // The name interface holds its own reference, so the buffer's can go whether or not the query
    // succeeded.
    pBuffer->Release();
    if (FAILED(hr) || pName == nullptr) {
        KRN_LOG_ERROR(*this, u"KRNHAL_CC_ALLOCATE_RBLOCKS failed to extract VBuffer name");
        return LastErrorOr(E_FAIL);
    }
    BSTR bstrName = nullptr;
    hr = pName->get_Name(&bstrName);
    pName->Release();
    if (FAILED(hr)) {
        return hr;
    }
    const std::u16string strReply = platform::FormatWide(u"<Buffer><Name>%s</Name></Buffer>", bstrName);
    SysFreeString(bstrName);
    *strXMLOut = SysAllocStringLen(strReply.data(), static_cast<UINT>(strReply.size()));
    return S_OK;
}

// Does nothing and still succeeds when no blocks are held, so it can be called repeatedly and
// before the first allocation.
HRESULT CKRNHALScannerBase::ReleaseRasterBlocks() {
    if (m_pRasterBlocks != nullptr) {
        m_pRasterBlocks->Release();
        m_pRasterBlocks = nullptr;
    }
    return S_OK;
}

// Opens a mapping the client already made and keeps the handle under its name until
// ReleaseVBuffer. E_INVALIDARG stands from the start and remains the answer when the text or one
// of its two items can't be read.
HRESULT CKRNHALScannerBase::AllocateVBuffer(BSTR strXMLIn) {
    HRESULT hr = E_INVALIDARG;
    MSXML6StoreSTL request;
    std::u16string strName;
    if (LoadRequest(request, strXMLIn) && request.GetTextAt(u"/Parameters/MMFName", strName) &&
        request.GetIntAt(u"/Parameters/ReqSize", -1) != -1) {
        // Checked before opening: for a name already present emplace would insert nothing, and the
        // new handle would be left without an owner.
        if (m_mapFileMappings.count(strName) != 0) {
            hr = HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
            KRN_LOG_ERROR(*this, u"KRNHAL_CC_ALLOCATEVBUFF VBuffer already exists: \"%s\"", strName.c_str());
        } else if (m_mapFileMappings.size() >= kMaxKeptFileMappings) {
            hr = HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES);
            KRN_LOG_ERROR(*this, u"KRNHAL_CC_ALLOCATEVBUFF too many VBuffers kept: \"%s\"", strName.c_str());
        } else if (HANDLE hMapping = OpenFileMappingAsCaller(strName.c_str()); hMapping != nullptr) {
            m_mapFileMappings.emplace(strName, hMapping);
            hr = S_OK;
        } else {
            // Fetched before the log call, which could overwrite it; 0 is replaced so that the
            // failure can't look like S_OK.
            const DWORD dwError = GetLastError();
            hr = dwError != 0 ? HRESULT_FROM_WIN32(dwError) : E_OUTOFMEMORY;
            KRN_LOG_ERROR(*this, u"KRNHAL_CC_ALLOCATEVBUFF Failed to create VBuffer: \"%s\", Result=0x%08X",
                          strName.c_str(), static_cast<unsigned>(hr));
        }
    }
    if (hr == E_INVALIDARG) {
        KRN_LOG_ERROR(*this, u"KRNHAL_CC_ALLOCATEVBUFF Unable to parse XMLIn: \"%s\"", TextOrNull(strXMLIn));
    }
    return hr;
}

HRESULT CKRNHALScannerBase::ReleaseVBuffer(BSTR strXMLIn) {
    HRESULT hr = E_INVALIDARG;
    MSXML6StoreSTL request;
    std::u16string strName;
    if (LoadRequest(request, strXMLIn) && request.GetTextAt(u"/Parameters/MMFName", strName)) {
        const auto it = m_mapFileMappings.find(strName);
        // A second release of the same name ends here, as the first one removed the entry.
        if (it == m_mapFileMappings.end()) {
            hr = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
            KRN_LOG_ERROR(*this, u"KRNHAL_CC_RELEASEVBUFF VBuffer not found: \"%s\"", strName.c_str());
        } else {
            // The handle is closed while the entry still holds it; erasing first would invalidate
            // the iterator.
            if (it->second != nullptr) {
                CloseHandle(it->second);
            } else {
                KRN_LOG_WARN(*this, u"KRNHAL_CC_RELEASEVBUFF NULL VBuffer found: \"%s\"", strName.c_str());
            }
            m_mapFileMappings.erase(it);
            hr = S_OK;
        }
    }
    if (hr == E_INVALIDARG) {
        KRN_LOG_ERROR(*this, u"KRNHAL_CC_RELEASEVBUFF Unable to parse XMLIn: \"%s\"", TextOrNull(strXMLIn));
    }
    return hr;
}
