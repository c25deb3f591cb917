// The metadata of the chunks a scan program receives from the HAL service with each Read: an
// Operation document of Results, one a chunk, walked as the program walks it (its root's
// children in turn, each read as a chunk's metadata), and the whole text read as one chunk's.
// The first byte says whether the rest is UTF-8 or UTF-16 text.
#include <cstdint>
#include <string>

#include "fuzz/FuzzInput.h"
#include "platform/text/unicode.h"
#include "support/xmlstore/MSXML6StoreSTL.h"
#include "tools/krnscan/ChunkMetadata.h"

namespace {

// Far fewer than a program takes, enough for every shape of a list.
constexpr std::size_t kMaxResults = 256;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const bool wide = (input.Byte() & 1) != 0;
    const auto rest = input.Rest();
    const std::u16string text = wide ? fuzz::FuzzInput::Wide(rest)
                                     : platform::Utf8ToUtf16(std::string_view(
                                           reinterpret_cast<const char*>(rest.data()), rest.size()));
    std::string error;
    MSXML6StoreSTL store;
    if (store.LoadXML(text.c_str()) && store.GoRoot() && store.GoFirstChild()) {
        std::size_t results = 0;
        do {
            krnscan::ParseChunkMetadata(store, &error);
        } while (++results < kMaxResults && store.GoNextSibling());
    }
    krnscan::ParseChunkMetadata(text, &error);
    return 0;
}
