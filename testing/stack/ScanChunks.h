// A scan job's chunks as a test reads them through the laid driver's Read, and the numbers their
// metadata carries.
#pragma once

#include <string>
#include <vector>

#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "testing/platform/XmlTextPeek.h"
#include "testing/stack/ScanLLDModule.h"

namespace test_scan_chunks {

struct Chunk {
    int iReturn = 0;
    std::vector<BYTE> bytes;
    DWORD dwBoundary = 0;
    std::u16string strMeta;
};

// One Read into a buffer of stBuffer bytes; the chunk keeps bytes only when the Read answered 1.
inline Chunk ReadChunk(const test_scanlld::LoadedModule& module, void* handle, SIZE_T stBuffer) {
    Chunk chunk;
    chunk.bytes.assign(stBuffer, 0);
    SIZE_T stSize = stBuffer;
    BSTR bstrMeta = nullptr;
    chunk.iReturn = module.Read(handle, chunk.bytes.data(), &stSize, &bstrMeta, &chunk.dwBoundary);
    chunk.bytes.resize(chunk.iReturn == 1 ? stSize : 0);
    chunk.strMeta.assign(bstrMeta, SysStringLen(bstrMeta));
    SysFreeString(bstrMeta);
    return chunk;
}

// A number of the metadata; -1 when the element is not there.
inline long MetaNumber(const std::u16string& strMeta, const char16_t* pszElement) {
    const std::u16string strText = test_xml_peek::ElementText(strMeta, pszElement);
    return strText.empty() ? -1 : std::stol(platform::Utf16ToUtf8(strText));
}

} // namespace test_scan_chunks
