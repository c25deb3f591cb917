// The client buffers a scanner object's Reads attach, kept from one Read to the next while the
// same caller names the same buffer: a job read sheet by sheet then opens and maps each buffer
// once, not once a call (each open asks the platform server, and each new mapping faults its
// pages in again). A buffer's name is unique to the buffer, so a name the client reuses is the
// buffer it attached before. The buffers go when the object's lock goes.
#pragma once

#include <cstdint>
#include <string>

#include "interfaces/RasterMemoryManager.h"

class CRasterBufferCache {
public:
    CRasterBufferCache() = default;
    ~CRasterBufferCache() { Clear(); }
    CRasterBufferCache(const CRasterBufferCache&) = delete;
    CRasterBufferCache& operator=(const CRasterBufferCache&) = delete;

    // A buffer object attached to the buffer of that name as the caller could attach it, with a
    // reference for the caller. *pbCreateFailed: the failure was the object's creation, not the
    // attachment.
    HRESULT Attach(BSTR bstrName, IVBuffer** ppBuffer, bool* pbCreateFailed);
    void Clear();

private:
    struct Entry {
        std::u16string strName;
        std::uint32_t uUser = 0;
        IVBuffer* pBuffer = nullptr;
        std::uint64_t ullUsed = 0;
    };

    // A raster buffer and a metadata buffer.
    Entry m_Entries[2];
    std::uint64_t m_ullUses = 0;
};
