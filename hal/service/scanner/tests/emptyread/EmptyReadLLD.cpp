// A driver module whose Read succeeds without ever delivering a byte: every chunk is empty, in
// the middle of a two-sided image. Every control code succeeds.
#include "interfaces/ScanLLD.h"
#include "platform/win32.h"
#include "platform/winapi/module_export.h"

namespace {

constexpr char16_t kEmptyChunk[] =
    u"<Result><Address><Page>1</Page><Image>1</Image><Side>Both</Side><LineOffset>0</LineOffset>"
    u"<NumberOfLines>0</NumberOfLines><ImageFromTheStream>0</ImageFromTheStream></Address>"
    u"<Format><Pixels>RGB</Pixels><Interleave>Pixel</Interleave><Compression>None</Compression>"
    u"<LineOrder>TopDown</LineOrder><PixelOrder>LeftRight</PixelOrder><PixelGender>BlackIsZero</PixelGender>"
    u"<BitOrder>MSBFirst</BitOrder><BytesPerLine>300</BytesPerLine></Format></Result>";

} // namespace

KRN_EXPORT int Control(void*, DWORD, BSTR, BSTR* pstrOut, void*, SIZE_T, void*, SIZE_T*, BSTR* pstrResult) {
    if (pstrOut != nullptr) {
        *pstrOut = nullptr;
    }
    if (pstrResult != nullptr) {
        *pstrResult = nullptr;
    }
    return 1;
}

KRN_EXPORT int Read(void*, BYTE*, SIZE_T* pstActualSizeOut, BSTR* pstrMetaOut, DWORD* pdwBoundary) {
    *pstActualSizeOut = 0;
    *pstrMetaOut = SysAllocString(kEmptyChunk);
    *pdwBoundary = kBoundaryInsideSide;
    return 1;
}
