// The bodies of Control and Read: the argument checks, the module's own codes, the open and close
// of scanner objects, the table lookup of the handle and the Result of every call.
#include "lld/core/module/ExportedInterface.h"

#include <cstring>
#include <memory>
#include <new>

#include "interfaces/ScanLLDControlCodes.h"
#include "interfaces/ScanLLDResults.h"
#include "lld/core/module/DeviceTable.h"
#include "lld/core/module/ModuleCodes.h"
#include "lld/core/module/ResultText.h"
#include "lld/core/process/ModuleResources.h"
#include "lld/core/scanner/ScannerLLD.h"
#include "lld/core/scanner/ScannerPower.h"
#include "support/diagsink/DiagSinkThread.h"
#include "support/log/ApiLogClient.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"
#include "support/utilities/Folders.h"
#include "support/utilities/ProcessSetup.h"

namespace {

constexpr SIZE_T kHandleSize = 8;

unsigned Bits(const void* pValue) {
    return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(pValue));
}

// The Result text of a call, as a new string for the caller. A cancel handed to the handle's
// running Read (bPassedToRead) involves the scanner object, but the Read's thread owns it.
BSTR ResultFor(CKRNEngineLLD* pLLD, LLDError lCode, bool bPassedToRead = false) {
    CApiLogClient& log = GetApiLogClient();
    CTracedCall trace(log, u"GetLastError", TraceDetail::WithData, ReturnsNothing(),
                      u"pLLD = 0x%X, error = %d", Bits(pLLD), lCode);
    const std::u16string strDescription =
        bPassedToRead ? DescribeErrorOfBusyObject(lCode) : DescribeError(pLLD, lCode);
    const std::u16string strResult = ComposeResult(lCode, strDescription);
    return SysAllocStringLen(strResult.data(), static_cast<UINT>(strResult.size()));
}

void LogApiError(const WCHAR* pszLine) {
    CApiLogClient& log = GetApiLogClient();
    KRN_LOG_ERROR(log, u"%s", pszLine);
}

// The argument checks of the flag bits, the handle's first. A cancel of a handle whose Read runs
// is passed to that Read (*pbPassed), which ends the job; nothing more is checked or run then.
LLDError CheckArguments(DWORD dwControlCode, void* pvDevHandle, BSTR strIn, BSTR* pstrOut, void* pIn,
                        SIZE_T stSizeIn, void* pOut, SIZE_T* pstSizeOut, CKRNEngineLLD** ppLLD,
                        bool* pbPassed) {
    if ((dwControlCode & LLD_CC_NEEDS_HANDLE) != 0) {
        const LLDError lError = dwControlCode == LLD_CC_CANCEL_OPERATION
                                    ? GetDeviceTable().LockScannerClassForCancel(pvDevHandle, ppLLD, pbPassed)
                                    : GetDeviceTable().LockScannerClass(pvDevHandle, ppLLD);
        if (lError != LLD_SUCCESS || *pbPassed) {
            return lError;
        }
    }
    if ((dwControlCode & LLD_CC_NEEDS_STRIN) != 0 && strIn == nullptr) {
        return LLD_INVALID_PARAMETER;
    }
    if ((dwControlCode & LLD_CC_NEEDS_PSTROUT) != 0 && pstrOut == nullptr) {
        return LLD_INVALID_PARAMETER;
    }
    if ((dwControlCode & LLD_CC_NEEDS_PIN) != 0 && (pIn == nullptr || stSizeIn == 0)) {
        return LLD_INVALID_PARAMETER;
    }
    if ((dwControlCode & LLD_CC_NEEDS_POUT) != 0 &&
        (pOut == nullptr || pstSizeOut == nullptr || *pstSizeOut == 0)) {
        return LLD_INVALID_PARAMETER;
    }
    return LLD_SUCCESS;
}

// A client may read the model's settings document without a usable handle.
LLDError DefaultSupportedSettings(LLDError lCheck, BSTR* pstrOut) {
    CComBSTR bstrSettings;
    if (!CKRNBaseLLD::GetXMLfromResources(GetModuleInstance(), bstrSettings,
                                          module_resources::GetSupportedSettingsId())) {
        LogApiError(u"default GetSupportedSettings GetXMLfromResources(IDR_XML_SUPPORTED_SETTINGS) failed");
        return lCheck;
    }
    *pstrOut = bstrSettings.Detach();
    return LLD_SUCCESS;
}

LLDError OpenScannerClass(BSTR strIn, SIZE_T* pstSizeOut, CKRNEngineLLD** ppLLD, void* pOut) {
    const std::u16string strPath(strIn, SysStringLen(strIn));
    if (!IsScannerPowerOn(strPath)) {
        return LLD_CANNOT_CONNECT;
    }
    std::unique_ptr<CKRNEngineLLD> pLLD(new (std::nothrow) CScannerLLD(strPath));
    if (!pLLD) {
        return LLD_OUT_OF_MEMORY;
    }
    const LLDError lError = pLLD->OpenScanner();
    if (lError != LLD_SUCCESS) {
        return lError;
    }
    *ppLLD = pLLD.get();
    void* pvHandle = GetDeviceTable().AddScanner(std::move(pLLD));
    std::memcpy(pOut, &pvHandle, kHandleSize);
    *pstSizeOut = kHandleSize;
    return LLD_SUCCESS;
}

LLDError OpenScanner(BSTR strIn, void* pOut, SIZE_T* pstSizeOut, CKRNEngineLLD** ppLLD) {
    StartDiagSink(u"Morvaleen", u"QL8872");
    GetApiLogClient().SetLogObject2(GetProcessLogObject());
    const SIZE_T stCapacity = *pstSizeOut;
    *pstSizeOut = 0;
    if (stCapacity < kHandleSize) {
        return LLD_INVALID_PARAMETER;
    }
    std::memset(pOut, 0, kHandleSize);
    return OpenScannerClass(strIn, pstSizeOut, ppLLD, pOut);
}

LLDError CloseScanner(CKRNEngineLLD** ppLLD) {
    bool bEmpty = false;
    const LLDError lResult = GetDeviceTable().CloseScannerClass(ppLLD, &bEmpty);
    if (bEmpty) {
        StopDiagSink();
    }
    return lResult;
}

// *pbPassedToRead: the code was a cancel, handed to the handle's running Read.
LLDError RunControl(void* pvDevHandle, DWORD dwControlCode, BSTR strIn, BSTR* pstrOut, void* pIn,
                    SIZE_T stSizeIn, void* pOut, SIZE_T* pstSizeOut, CKRNEngineLLD** ppLLD,
                    bool* pbPassedToRead) {
    if (dwControlCode == LLD_CC_RESET_HARDWARE) {
        return LLD_NOT_IMPLEMENTED;
    }
    const LLDError lCheck = CheckArguments(dwControlCode, pvDevHandle, strIn, pstrOut, pIn, stSizeIn, pOut,
                                           pstSizeOut, ppLLD, pbPassedToRead);
    if (*pbPassedToRead) {
        return LLD_SUCCESS;
    }
    if (lCheck != LLD_SUCCESS) {
        if (dwControlCode == LLD_CC_GET_SCANNER_SUPPORTED_STRING && pstrOut != nullptr) {
            return DefaultSupportedSettings(lCheck, pstrOut);
        }
        return lCheck;
    }
    if ((dwControlCode & LLD_CC_NEEDS_HANDLE) != 0) {
        if (dwControlCode == LLD_CC_CLOSE_SCANNER) {
            return CloseScanner(ppLLD);
        }
        return (*ppLLD)->DoControlCode(dwControlCode, strIn, pstrOut, pIn, stSizeIn, pOut, pstSizeOut);
    }
    switch (dwControlCode) {
    case LLD_CC_GET_DEVICE_LIST:
        return GetDeviceList(pstrOut);
    case LLD_CC_GET_NAMESPACE_LIST:
        return GetNamespaceList(pstrOut);
    case LLD_CC_OPEN_SCANNER:
        return OpenScanner(strIn, pOut, pstSizeOut, ppLLD);
    case LLD_CC_GET_SCHEMA:
        return GetSchema(strIn, pstrOut);
    default:
        return LLD_NOT_IMPLEMENTED;
    }
}

} // namespace

int DoControl(void* pvDevHandle, DWORD dwControlCode, BSTR strIn, BSTR* pstrOut, void* pIn, SIZE_T stSizeIn,
              void* pOut, SIZE_T* pstSizeOut, BSTR* pstrResult) {
    if (pstrResult == nullptr) {
        return 0;
    }
    CKRNEngineLLD* pLLD = nullptr;
    bool bPassedToRead = false;
    const LLDError lResult = RunControl(pvDevHandle, dwControlCode, strIn, pstrOut, pIn, stSizeIn, pOut,
                                        pstSizeOut, &pLLD, &bPassedToRead);
    *pstrResult = ResultFor(pLLD, lResult, bPassedToRead);
    if (pLLD != nullptr) {
        GetDeviceTable().UnlockScannerClass(pLLD);
    }
    return lResult == LLD_SUCCESS ? 1 : 0;
}

int DoRead(void* pvDevHandle, BYTE* pbyBufferOut, SIZE_T* pstActualSizeOut, BSTR* pstrMetaOut,
           DWORD* pdwBoundary) {
    CApiLogClient& log = GetApiLogClient();
    LLDError lResult = LLD_SUCCESS;
    CTracedCall trace(
        log, u"Read", TraceDetail::WithData, ReturnsInt(&lResult),
        u"pvDevHandle = 0x%X, pbyBufferOut = 0x%X, pstActualSizeOut = 0x%X, pstrMetaOut = 0x%X, "
        u"pdwBoundary = 0x%X",
        Bits(pvDevHandle), Bits(pbyBufferOut), Bits(pstActualSizeOut), Bits(pstrMetaOut), Bits(pdwBoundary));
    // The checks in their order; a null pstrMetaOut has no room for the Result, whatever failed first.
    const WCHAR* pszFailure = nullptr;
    if (pvDevHandle == nullptr) {
        lResult = LLD_INVALID_HANDLE;
        pszFailure = u"Read failed because pvDevHandle = NULL";
    } else if (pbyBufferOut == nullptr) {
        lResult = LLD_INVALID_PARAMETER;
        pszFailure = u"Read failed because pbyBufferOut = NULL";
    } else if (pstActualSizeOut == nullptr) {
        lResult = LLD_INVALID_PARAMETER;
        pszFailure = u"Read failed because pstActualSizeOut = NULL";
    } else if (*pstActualSizeOut == 0) {
        lResult = LLD_INVALID_PARAMETER;
        pszFailure = u"Read failed because bufSize = 0";
    } else if (pdwBoundary == nullptr && pstrMetaOut != nullptr) {
        lResult = LLD_INVALID_PARAMETER;
        pszFailure = u"Read failed because pdwBoundary = NULL";
    }
    if (pstrMetaOut == nullptr) {
        LogApiError(pszFailure != nullptr ? pszFailure : u"Read failed because pstrMetaOut = NULL");
        lResult = lResult != LLD_SUCCESS ? lResult : LLD_INVALID_PARAMETER;
        return 0;
    }
    if (pszFailure != nullptr) {
        LogApiError(pszFailure);
        *pstrMetaOut = ResultFor(nullptr, lResult);
        return 0;
    }
    CKRNEngineLLD* pLLD = nullptr;
    lResult = GetDeviceTable().LockScannerClass(pvDevHandle, &pLLD, true);
    if (lResult != LLD_SUCCESS) {
        LogApiError(u"Read failed because pLLD = NULL");
        *pstrMetaOut = ResultFor(nullptr, lResult);
    } else {
        lResult = pLLD->Read(pbyBufferOut, pstActualSizeOut, pstrMetaOut, pdwBoundary);
        // A cancel that came during the Read ends the job, wherever the Read stopped, unless the
        // Read ended the job itself; one that comes while the job ends is taken back as well. The
        // Result is made while the entry is still in use: once it is free, another thread may
        // close the scanner.
        bool bCanceled = false;
        for (;;) {
            if (lResult != LLD_SUCCESS) {
                SysFreeString(*pstrMetaOut);
                *pstrMetaOut = ResultFor(pLLD, lResult);
            }
            if (!GetDeviceTable().TakeCancelOrUnlock(pLLD)) {
                break;
            }
            if (!bCanceled) {
                lResult = pLLD->EndCanceledRead(lResult, pstActualSizeOut, pdwBoundary);
                bCanceled = true;
            }
        }
    }
    if (lResult != LLD_SUCCESS) {
        KRN_LOG_ERROR(log, u"Read failed with err = %d, error string = %s", lResult, *pstrMetaOut);
    }
    return lResult == LLD_SUCCESS ? 1 : 0;
}

void AttachModule(HINSTANCE hInstance) {
    SetModuleInstance(hInstance);
    if (InitCommonFilesPath()) {
        PrependPathOnce(u"Morvaleen2010");
    }
}
