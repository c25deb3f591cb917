// The byte array calls: creation, access, bounds, copies and destruction.
#include "platform/oleaut32/safearray.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/oleaut32/variant.h"

namespace {

// Descriptor and data in one block: the data follows the descriptor, aligned for any element.
constexpr std::size_t kDataOffset = (sizeof(SAFEARRAY) + alignof(std::max_align_t) - 1) /
                                    alignof(std::max_align_t) * alignof(std::max_align_t);

// Both creation calls and SafeArrayCopy get their arrays here, so each is one heap block that a
// single free releases.
SAFEARRAY* NewByteArray(LONG lowerBound, ULONG count) {
    // Keeps the sum passed to calloc from wrapping round to a block smaller than the array.
    if (count > std::numeric_limits<std::size_t>::max() - kDataOffset) {
        return nullptr;
    }
    // calloc supplies the zeroed data that callers are promised. A count of 0 still allocates the
    // descriptor, so an empty array is not null.
    void* block = std::calloc(1, kDataOffset + count);
    if (block == nullptr) {
        return nullptr;
    }
    auto* array = static_cast<SAFEARRAY*>(block);
    array->cDims = 1;
    array->fFeatures = 0;
    array->cbElements = 1;
    array->cLocks = 0;
    // Points inside the same block, so it must not be freed or reallocated by itself.
    array->pvData = static_cast<BYTE*>(block) + kDataOffset;
    array->rgsabound[0].cElements = count;
    array->rgsabound[0].lLbound = lowerBound;
    return array;
}

} // namespace

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
    if (vt != VT_UI1) {
        return nullptr;
    }
    return NewByteArray(lLbound, cElements);
}

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
    if (cDims != 1 || rgsabound == nullptr) {
        return nullptr;
    }
    return SafeArrayCreateVector(vt, rgsabound[0].lLbound, rgsabound[0].cElements);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
    if (psa == nullptr) {
        return S_OK;
    }
    // SafeArrayAccessData hands out a pointer into this block, and freeing it under a lock would
    // leave that pointer dangling.
    if (psa->cLocks > 0) {
        return DISP_E_ARRAYISLOCKED;
    }
    std::free(psa);
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
    if (ppsaOut == nullptr) {
        return E_INVALIDARG;
    }
    *ppsaOut = nullptr;
    if (psa == nullptr) {
        return S_OK;
    }
    // NewByteArray can only rebuild one dimension of single bytes, so other descriptors are
    // refused before their bounds are used.
    if (psa->cDims != 1 || psa->cbElements != 1) {
        return E_INVALIDARG;
    }
    // The copy starts with a lock count of 0, even when the source is locked at the time.
    SAFEARRAY* copy = NewByteArray(psa->rgsabound[0].lLbound, psa->rgsabound[0].cElements);
    if (copy == nullptr) {
        return E_OUTOFMEMORY;
    }
    // An empty source may have a null pvData, which memcpy must not be given even for zero bytes.
    if (psa->rgsabound[0].cElements > 0) {
        std::memcpy(copy->pvData, psa->pvData, psa->rgsabound[0].cElements);
    }
    *ppsaOut = copy;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) {
    return psa == nullptr ? 0 : psa->cDims;
}

UINT SafeArrayGetElemsize(SAFEARRAY* psa) {
    return psa == nullptr ? 0 : psa->cbElements;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
    if (psa == nullptr || plLbound == nullptr) {
        return E_INVALIDARG;
    }
    // Dimensions count from 1, so 0 is refused just as 2 is.
    if (nDim != 1 || psa->cDims != 1) {
        return DISP_E_BADINDEX;
    }
    *plLbound = psa->rgsabound[0].lLbound;
    return S_OK;
}

// The last valid index is lower bound plus count minus 1: a lower bound of 5 with 4 elements gives
// 8, and 0 with none gives -1.
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
    if (psa == nullptr || plUbound == nullptr) {
        return E_INVALIDARG;
    }
    if (nDim != 1 || psa->cDims != 1) {
        return DISP_E_BADINDEX;
    }
    // Computed wide: a large count above a high lower bound does not wrap.
    const LONGLONG upper = static_cast<LONGLONG>(psa->rgsabound[0].lLbound) +
                           static_cast<LONGLONG>(psa->rgsabound[0].cElements) - 1;
    *plUbound = static_cast<LONG>(upper);
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
    if (psa == nullptr || ppvData == nullptr) {
        return E_INVALIDARG;
    }
    // Atomic, so accesses from several threads are all counted. Until each has its unaccess,
    // SafeArrayDestroy refuses the array.
    __atomic_add_fetch(&psa->cLocks, 1, __ATOMIC_SEQ_CST);
    *ppvData = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
    if (psa == nullptr) {
        return E_INVALIDARG;
    }
    ULONG locks = __atomic_load_n(&psa->cLocks, __ATOMIC_SEQ_CST);
    // A plain decrement could take the count below zero when two threads release one lock. Here a
    // failed exchange reloads locks, so the zero test runs again on the current value: one thread
    // gets S_OK and the other E_UNEXPECTED.
    do {
        if (locks == 0) {
            return E_UNEXPECTED;
        }
    } while (!__atomic_compare_exchange_n(&psa->cLocks, &locks, locks - 1, false, __ATOMIC_SEQ_CST,
                                          __ATOMIC_SEQ_CST));
    return S_OK;
}
