// One Read of a scan job's chunk into a buffer of the size a test gives, through the scanner
// object or the job class alike: its bytes, boundary, code and metadata text.
#pragma once

#include <string>
#include <vector>

#include "interfaces/ScanLLDResults.h"
#include "platform/oleaut32/bstr.h"

namespace lld_core_tests {

struct Chunk {
    std::vector<BYTE> bytes;
    DWORD dwBoundary = 0;
    LLDError lCode = 0;
    std::u16string strMeta;
};

template <class Reader> Chunk ReadChunkFrom(Reader& reader, SIZE_T stBufferSize) {
    Chunk chunk;
    chunk.bytes.assign(stBufferSize, 0);
    SIZE_T stSize = stBufferSize;
    BSTR bstrMeta = nullptr;
    chunk.lCode = reader.Read(chunk.bytes.data(), &stSize, &bstrMeta, &chunk.dwBoundary);
    chunk.bytes.resize(stSize);
    if (bstrMeta != nullptr) {
        chunk.strMeta.assign(bstrMeta, SysStringLen(bstrMeta));
        SysFreeString(bstrMeta);
    }
    return chunk;
}

} // namespace lld_core_tests
