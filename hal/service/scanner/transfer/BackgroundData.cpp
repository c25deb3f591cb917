// The scanner's background data (two lines, front then back, measured when the job was
// prepared), taken from the driver once per Read for the metadata buffer.
#include <new>
#include <string>
#include <vector>

#include "hal/service/scanner/connection/LLDBinding.h"
#include "hal/service/scanner/control/HALLimits.h"
#include "hal/service/scanner/transfer/RasterTransfer.h"
#include "interfaces/ScanLLDControlCodes.h"
#include "support/log/LogLine.h"
#include "support/log/TraceText.h"

HRESULT CRasterTransfer::ReadBackgroundData() {
    m_bBackgroundRead = true;
    // The first call tells the size (the driver refuses it for want of room), the second copies.
    SIZE_T stSize = 0;
    CComBSTR bstrText;
    CComBSTR bstrResult;
    m_context.lld.Control(m_context.pvDevHandle, LLD_CC_GET_BACKGROUND_DATA, nullptr, &bstrText, nullptr, 0,
                          nullptr, &stSize, bstrResult);
    if (stSize == 0) {
        ReportResult(bstrResult);
        return E_FAIL;
    }
    if (stSize > kMaxBackgroundData) {
        KRN_LOG_ERROR(m_context.log, u"raw_Read the LLD's background data is too large: %S bytes",
                      std::to_string(stSize).c_str());
        return E_FAIL;
    }
    std::vector<BYTE> background;
    try {
        background.resize(stSize);
    } catch (const std::bad_alloc&) {
        KRN_LOG_ERROR(m_context.log, u"raw_Read failed to allocate the background data");
        return E_OUTOFMEMORY;
    }
    bstrText.Empty();
    bstrResult.Empty();
    SIZE_T stCopied = stSize;
    if (!m_context.lld.Control(m_context.pvDevHandle, LLD_CC_GET_BACKGROUND_DATA, nullptr, &bstrText, nullptr,
                               0, background.data(), &stCopied, bstrResult) ||
        stCopied == 0 || stCopied > stSize) {
        ReportResult(bstrResult);
        return E_FAIL;
    }
    background.resize(stCopied);
    m_Background = std::move(background);
    return S_OK;
}
