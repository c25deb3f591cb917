// A driver module that answers what a sound driver never would, or only in a state the tests
// cannot reach at will: a lock that waits fails with the wait as its error code (0x8008, "in
// use", comes out of a wait of 0x8008 ms), a lock without a wait succeeds, and every Read claims
// one byte more than the room it was given. Every other control code succeeds.
#include <string>

#include "interfaces/ScanLLD.h"
#include "interfaces/ScanLLDControlCodes.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "platform/winapi/module_export.h"

namespace {

constexpr char16_t kChunk[] =
    u"<Result><Address><Page>1</Page><Image>1</Image><Side>Front</Side><LineOffset>0</LineOffset>"
    u"<NumberOfLines>1</NumberOfLines><ImageFromTheStream>0</ImageFromTheStream></Address></Result>";

} // namespace

KRN_EXPORT int Control(void*, DWORD dwControlCode, BSTR, BSTR* pstrOut, void* pIn, SIZE_T stSizeIn, void*,
                       SIZE_T*, BSTR* pstrResult) {
    if (pstrOut != nullptr) {
        *pstrOut = nullptr;
    }
    if (pstrResult != nullptr) {
        *pstrResult = nullptr;
    }
    DWORD dwWait = 0;
    if (dwControlCode == LLD_CC_LOCK_SCANNER && pIn != nullptr && stSizeIn == sizeof(dwWait)) {
        dwWait = *static_cast<const DWORD*>(pIn);
    }
    if (dwWait == 0) {
        return 1;
    }
    if (pstrResult != nullptr) {
        const std::u16string strResult =
            u"<Result><ErrorCode>" + platform::Utf8ToUtf16(std::to_string(dwWait)) + u"</ErrorCode></Result>";
        *pstrResult = SysAllocStringLen(strResult.data(), static_cast<UINT>(strResult.size()));
    }
    return 0;
}

KRN_EXPORT int Read(void*, BYTE*, SIZE_T* pstActualSizeOut, BSTR* pstrMetaOut, DWORD* pdwBoundary) {
    *pstActualSizeOut += 1;
    *pstrMetaOut = SysAllocString(kChunk);
    *pdwBoundary = kBoundaryInsideSide;
    return 1;
}
