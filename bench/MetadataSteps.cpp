// MetadataSteps: its two raster-block descriptors made once, and each chunk's steps timed as one, with the
// client's parse of the Operation text at the end of a call.
#include "bench/MetadataSteps.h"

#include "hal/service/scanner/transfer/CopyMetaToRasterBlock.h"
#include "hal/service/scanner/transfer/OperationText.h"
#include "interfaces/RasterMemoryManager.h"
#include "support/log/ApiLogClient.h"
#include "support/xmlstore/MSXML6StoreSTL.h"
#include "tools/krnscan/ChunkMetadata.h"

#include <memory>
#include <string_view>

namespace bench {
namespace {

// Bounds the client's walk over an Operation's children, so that the loop ends even if
// GoNextSibling kept answering true.
constexpr std::size_t kMaxResults = 100000;

// Hands the caller one reference to a new raster block, which State's destructor gives back with
// Release. Null when COM cannot create the object.
IRasterBlock* NewDescriptor() {
    IRasterBlock* pDescriptor = nullptr;
    if (FAILED(CoCreateInstance(CLSID_RasterBlock, nullptr, CLSCTX_ALL, IID_IRasterBlock,
                                reinterpret_cast<void**>(&pDescriptor)))) {
        return nullptr;
    }
    return pDescriptor;
}

} // namespace

// What lasts from one chunk to the next. Members are destroyed in reverse order, so operationText
// goes before the operation store it was built on.
struct MetadataSteps::State {
    CApiLogClient log{u"ReadPathBench"};
    MSXML6StoreSTL result;
    MSXML6StoreSTL operation;
    std::unique_ptr<COperationText> operationText;
    MSXML6StoreSTL client;
    IRasterBlock* pChunk = nullptr;
    IRasterBlock* pBlocks = nullptr;
    // bFirst holds until one chunk of a call has passed the service's steps; bEmpty says that the
    // next chunk has to begin a new Operation.
    bool bFirst = true;
    bool bEmpty = true;
    std::u16string firstResult;

    // Either pointer may be null here, when Make gave up with a descriptor missing.
    ~State() {
        if (pChunk != nullptr) {
            pChunk->Release();
        }
        if (pBlocks != nullptr) {
            pBlocks->Release();
        }
    }
};

MetadataSteps::MetadataSteps(std::unique_ptr<State> state) : m_state(std::move(state)) {}
MetadataSteps::~MetadataSteps() = default;

std::unique_ptr<MetadataSteps> MetadataSteps::Make(std::string* error) {
    auto state = std::make_unique<State>();
    state->pChunk = NewDescriptor();
    state->pBlocks = NewDescriptor();
    if (state->pChunk == nullptr || state->pBlocks == nullptr) {
        *error = "the raster block descriptors cannot be made";
        return nullptr;
    }
    return std::unique_ptr<MetadataSteps>(new MetadataSteps(std::move(state)));
}

const std::u16string& MetadataSteps::FirstResult() const {
    return m_state->firstResult;
}

bool MetadataSteps::Chunk(BSTR strMeta, bool bEndOfCall, double* seconds, double* cpuSeconds) {
    State& s = *m_state;
    // Copied outside the timed part, so that keeping the text for FirstResult adds nothing to the
    // measured time.
    if (s.firstResult.empty() && strMeta != nullptr) {
        s.firstResult.assign(strMeta, SysStringLen(strMeta));
    }
    return Timed(seconds, cpuSeconds, [&] {
        // A call's first chunk begins the new document, so that cost falls in its time. With sides
        // of three chunks, chunks 1 and 4 come through here.
        if (s.bEmpty) {
            s.operation.LoadXML(u"<Operation/>");
            s.operationText = std::make_unique<COperationText>(s.operation);
            s.bEmpty = false;
            s.bFirst = true;
        }
        // The service: the Result into the Operation document and the descriptors.
        HRESULT hr = S_OK;
        // The order matters: the Result is loaded and moved to its root before Append and
        // CopyMetaToRasterBlock use it, and pChunk is filled before pBlocks copies from it. The
        // first refusal skips the rest.
        if (strMeta == nullptr || !s.result.LoadXML(strMeta) || !s.result.GoRoot() ||
            !s.operationText->Append(std::u16string_view(strMeta, SysStringLen(strMeta)), s.result) ||
            !CopyMetaToRasterBlock(s.result, s.pChunk, s.bFirst, s.log, &hr) ||
            s.pBlocks->CopyFrom(s.pChunk) != S_OK) {
            return false;
        }
        s.bFirst = false;
        if (!bEndOfCall) {
            return true;
        }
        // The call's end: the Operation text out, and the client's walk of its Results.
        s.bEmpty = true;
        std::u16string text;
        // An Operation without a child fails at GoFirstChild, so the loop below starts on a node
        // that exists.
        if (!s.operationText->Text(text) || !s.client.LoadXML(text.c_str()) || !s.client.GoRoot() ||
            !s.client.GoFirstChild()) {
            return false;
        }
        std::size_t results = 0;
        do {
            std::string error;
            if (!krnscan::ParseChunkMetadata(s.client, &error)) {
                return false;
            }
        } while (++results < kMaxResults && s.client.GoNextSibling());
        return true;
    });
}

} // namespace bench
