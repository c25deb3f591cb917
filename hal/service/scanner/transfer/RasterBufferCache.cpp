// CRasterBufferCache: a buffer found by its name and the caller's account, else a new one attached as the
// caller in place of the entry used least lately; and the release of them all.
#include "hal/service/scanner/transfer/RasterBufferCache.h"

#include "hal/service/scanner/connection/CallerIdentity.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/remote/call_context.h"

namespace {

// The account of the current request's caller; this process's own requests count as one account.
std::uint32_t CallerAccount() {
    platform::ComCaller caller;
    return platform::GetComCaller(&caller) ? caller.userId : UINT32_MAX;
}

} // namespace

HRESULT CRasterBufferCache::Attach(BSTR bstrName, IVBuffer** ppBuffer, bool* pbCreateFailed) {
    *ppBuffer = nullptr;
    *pbCreateFailed = false;
    const std::u16string strName(bstrName != nullptr ? bstrName : u"", SysStringLen(bstrName));
    const std::uint32_t uUser = CallerAccount();
    ++m_ullUses;
    Entry* pOldest = &m_Entries[0];
    for (Entry& entry : m_Entries) {
        if (entry.pBuffer != nullptr && entry.strName == strName && entry.uUser == uUser) {
            entry.ullUsed = m_ullUses;
            entry.pBuffer->AddRef();
            *ppBuffer = entry.pBuffer;
            return S_OK;
        }
        if (entry.ullUsed < pOldest->ullUsed) {
            pOldest = &entry;
        }
    }
    IVBuffer* pBuffer = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_VBuffer, nullptr, CLSCTX_ALL, IID_IVBuffer,
                                  reinterpret_cast<void**>(&pBuffer));
    if (FAILED(hr)) {
        *pbCreateFailed = true;
        return hr;
    }
    hr = AttachBufferAsCaller(pBuffer, bstrName);
    if (FAILED(hr)) {
        pBuffer->Release();
        return hr;
    }
    if (pOldest->pBuffer != nullptr) {
        pOldest->pBuffer->Release();
    }
    *pOldest = Entry{strName, uUser, pBuffer, m_ullUses};
    pBuffer->AddRef();
    *ppBuffer = pBuffer;
    return S_OK;
}

void CRasterBufferCache::Clear() {
    for (Entry& entry : m_Entries) {
        if (entry.pBuffer != nullptr) {
            entry.pBuffer->Release();
        }
        entry = Entry{};
    }
}
