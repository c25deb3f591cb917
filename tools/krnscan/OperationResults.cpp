// ReadOperationResults: one walk of the Operation's Results, each parsed as a chunk's metadata; after a
// failed Produce the first that is none is the driver's answer, when it reads as a failure.
#include "tools/krnscan/OperationResults.h"

#include <stdexcept>

#include "interfaces/ChunkMetadataPaths.h"
#include "platform/text/unicode.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

namespace krnscan {
namespace {

// Results in one Operation text; a page has far fewer chunks than blocks can hold.
constexpr std::size_t kMaxResults = 100000;

// The driver's answer in the Result the store stands on.
DriverAnswer DriverResult(MSXML6StoreSTL& store) {
    std::u16string code;
    std::u16string description;
    DriverAnswer answer{0x8002, u"the driver's Read failed without a Result"};
    if (!store.GetTextAt(metadata_paths::BelowResult(metadata_paths::kErrorCode), code)) {
        return answer;
    }
    try {
        answer.lCode = static_cast<LONG>(std::stol(platform::Utf16ToUtf8(code)));
    } catch (const std::exception&) {
        return answer;
    }
    store.GetTextAt(metadata_paths::BelowResult(metadata_paths::kDescription), description);
    answer.strDescription = description;
    return answer;
}

} // namespace

OperationResults ReadOperationResults(const std::u16string& operation, bool bProduceFailed) {
    // One walk of the Operation's Results, each parsed once.
    OperationResults results;
    MSXML6StoreSTL store;
    if (operation.empty() || !store.LoadXML(operation.c_str()) || !store.GoRoot() || !store.GoFirstChild()) {
        return results;
    }
    do {
        std::string error;
        std::optional<ChunkMetadata> meta = ParseChunkMetadata(store, &error);
        if (!meta && bProduceFailed) {
            // A Result that reads as success answers no failed Read: the Produce's own failure
            // then stands, rather than a failure that would pass as success.
            if (DriverAnswer answer = DriverResult(store); !answer.Ok()) {
                results.driverAnswer = std::move(answer);
            }
            break;
        }
        if (!meta && results.metaError.empty()) {
            results.metaError = error;
        }
        results.metas.push_back(std::move(meta));
    } while (results.metas.size() < kMaxResults && store.GoNextSibling());
    return results;
}

} // namespace krnscan
