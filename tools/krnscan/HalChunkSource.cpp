#include "tools/krnscan/HalChunkSource.h"

#include <cstring>

#include "platform/win32.h"
#include "support/xmlstore/MSXML6StoreSTL.h"
#include "tools/krnscan/SideReader.h"

namespace krnscan {
namespace {

// Results in one Operation text; a page has far fewer chunks than blocks can hold.
constexpr std::size_t kMaxResults = 100000;
constexpr DWORD kEndOfJob = 6;

// The Result elements of an Operation text, in order.
std::vector<std::u16string> ResultsOf(const std::u16string& strOperation) {
    std::vector<std::u16string> results;
    MSXML6StoreSTL store;
    if (strOperation.empty() || !store.LoadXML(strOperation.c_str()) || !store.GoRoot() ||
        !store.GoFirstChild()) {
        return results;
    }
    do {
        std::u16string strResult;
        if (store.GetNodeXML(strResult)) {
            results.push_back(std::move(strResult));
        }
    } while (results.size() < kMaxResults && store.GoNextSibling());
    return results;
}

// A chunk's metadata says where its bytes lie; a failed driver call's Result does not.
bool IsChunkMetadata(const std::u16string& strResult) {
    return strResult.find(u"<Address>") != std::u16string::npos;
}

template <class T> void Release(T*& pObject) {
    if (pObject != nullptr) {
        pObject->Release();
        pObject = nullptr;
    }
}

} // namespace

std::unique_ptr<HalChunkSource> HalChunkSource::Make(HalScanner& scanner, ULONGLONG ullBlockCount,
                                                     std::string* error) {
    IRasterBlocks* pBlocks = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_RasterBlocks, nullptr, CLSCTX_ALL, IID_IRasterBlocks,
                                  reinterpret_cast<void**>(&pBlocks));
    if (SUCCEEDED(hr)) {
        hr = pBlocks->AllocateBlocks(kChunkLimit, ullBlockCount);
    }
    if (FAILED(hr)) {
        Release(pBlocks);
        *error = "the raster blocks cannot be made: is the raster memory manager installed?";
        return nullptr;
    }
    return std::unique_ptr<HalChunkSource>(new HalChunkSource(scanner, pBlocks));
}

HalChunkSource::~HalChunkSource() {
    Release(m_pBlocks);
}

DriverAnswer HalChunkSource::Read(BYTE* pbyBuffer, SIZE_T stCapacity, DriverChunk* chunk) {
    if (m_chunks.empty() && m_pending.Ok() && !m_bEnded) {
        m_pending = ProducePage();
    }
    if (m_chunks.empty()) {
        if (!m_pending.Ok()) {
            return m_pending;
        }
        // The job ended without a chunk of its own that says so.
        chunk->stBytes = 0;
        chunk->dwBoundary = kEndOfJob;
        return {};
    }
    Chunk& next = m_chunks.front();
    if (next.bytes.size() > stCapacity) {
        return {0x8002, u"the HAL delivered a chunk larger than any the driver hands out"};
    }
    std::memcpy(pbyBuffer, next.bytes.data(), next.bytes.size());
    chunk->stBytes = next.bytes.size();
    chunk->dwBoundary = next.dwBoundary;
    chunk->strMeta = std::move(next.strMeta);
    m_chunks.pop_front();
    return {};
}

DriverAnswer HalChunkSource::ProducePage() {
    IRasterBlock* pDescriptor = nullptr;
    if (FAILED(m_pBlocks->QueryInterface(IID_IRasterBlock, reinterpret_cast<void**>(&pDescriptor)))) {
        return {0x8002, u"the raster blocks have no descriptor"};
    }
    // The blocks start empty, so that nothing of the page before is taken for this one's. The
    // metadata text goes to the block current when the read returns: it is taken before the walk.
    HRESULT hrMove = m_pBlocks->MoveFirst();
    while (hrMove == S_OK) {
        m_pBlocks->put_BytesUsed(0);
        pDescriptor->put_SessionBoundary(0);
        hrMove = m_pBlocks->MoveNext();
    }
    m_pBlocks->put_SessionBoundary(0);
    const HRESULT hr = m_scanner.Produce(m_pBlocks);
    BSTR strOperation = nullptr;
    pDescriptor->get_MetaData(&strOperation);
    const std::vector<std::u16string> results =
        ResultsOf(std::u16string(strOperation != nullptr ? strOperation : u"", SysStringLen(strOperation)));
    SysFreeString(strOperation);

    DriverAnswer answer;
    hrMove = m_pBlocks->MoveFirst();
    for (const std::u16string& strResult : results) {
        if (!IsChunkMetadata(strResult)) {
            answer = ParseResult(strResult);
            break;
        }
        if (hrMove != S_OK) {
            answer = {0x8002, u"the HAL reported more chunks than its blocks hold"};
            break;
        }
        ULONGLONG ullUsed = 0;
        LONG lBoundary = 0;
        BYTE* pbyBlock = nullptr;
        m_pBlocks->get_BytesUsed(&ullUsed);
        pDescriptor->get_SessionBoundary(&lBoundary);
        Chunk chunk;
        if (ullUsed != 0 && SUCCEEDED(m_pBlocks->MapBlock(0, ullUsed, &pbyBlock))) {
            chunk.bytes.assign(pbyBlock, pbyBlock + ullUsed);
            m_pBlocks->UnmapBlock(pbyBlock);
        }
        chunk.strMeta = strResult;
        chunk.dwBoundary = static_cast<DWORD>(lBoundary);
        m_bEnded |= chunk.dwBoundary == kEndOfJob;
        m_chunks.push_back(std::move(chunk));
        hrMove = m_pBlocks->MoveNext();
    }
    pDescriptor->Release();
    if (answer.Ok() && FAILED(hr)) {
        return HalAnswer(hr, "the HAL's Produce");
    }
    if (answer.Ok() && results.empty() && !m_bEnded) {
        return {0x8002, u"the HAL delivered no image data"};
    }
    return answer;
}

} // namespace krnscan
