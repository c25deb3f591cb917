// SideAssembler: each chunk checked against its side's offset and the side's bound, a new side started in a
// pool's buffer sized to the driver's estimate, and a side taken out whole when it ends.
#include "tools/krnscan/SideAssembler.h"

#include <algorithm>
#include <utility>

namespace krnscan {
namespace {

// Page and back alone identify a side; offsets and sizes change from chunk to chunk and must stay
// out of the comparison.
bool SameSide(const ChunkMetadata& a, const ChunkMetadata& b) {
    return a.page == b.page && a.back == b.back;
}

std::string SideName(const ChunkMetadata& meta) {
    return "sheet " + std::to_string(meta.page) + "'s " + (meta.back ? "back" : "front");
}

} // namespace

bool SideAssembler::Add(const ChunkMetadata& meta, const unsigned char* data, std::size_t size,
                        std::string* error) {
    auto side = std::find_if(m_sides.begin(), m_sides.end(),
                             [&](const ScannedSide& held) { return SameSide(held.meta, meta); });
    const std::size_t held = side == m_sides.end() ? 0 : side->bytes.size();
    // A chunk is accepted only where the held bytes stop, so gaps, overlaps and repeats fail
    // before anything is stored. With 262144 bytes held, byteOffset must be 262144; a side not yet
    // held must start at 0.
    if (meta.numberOfBytes != size || meta.byteOffset != held) {
        *error = "a chunk of " + SideName(meta) + " says it holds " + std::to_string(meta.numberOfBytes) +
                 " bytes at " + std::to_string(meta.byteOffset) + ", not " + std::to_string(size) + " at " +
                 std::to_string(held);
        return false;
    }
    // The subtraction cannot wrap: every earlier chunk passed this same test, so held stays at or
    // below kMaxSideBytes.
    if (size > kMaxSideBytes - held) {
        *error = "a side of sheet " + std::to_string(meta.page) + " is larger than " +
                 std::to_string(kMaxSideBytes) + " bytes";
        return false;
    }
    if (side == m_sides.end()) {
        // Only a new side is refused here; the four already held can still grow and finish.
        if (m_sides.size() == kMaxSidesInProgress) {
            *error = "a chunk of " + SideName(meta) + " came while " + Unfinished() + " were not complete";
            return false;
        }
        // Sized once for the side the driver expects; a longer one grows as it must.
        const auto expected =
            static_cast<std::size_t>(std::min<std::uint64_t>(meta.estimateImageSize, kMaxSideBytes));
        // Either way the vector gets capacity but no elements, because its size is the offset the
        // next chunk must match.
        std::vector<unsigned char> bytes;
        if (m_pool != nullptr) {
            bytes = m_pool->Take(expected);
        } else {
            bytes.reserve(expected);
        }
        m_sides.push_back({meta, std::move(bytes)});
        // push_back may move the vector's elements, so the iterator is taken again from the end.
        side = m_sides.end() - 1;
    }
    side->meta = meta;
    side->bytes.insert(side->bytes.end(), data, data + size);
    return true;
}

bool SideAssembler::InProgress(const ChunkMetadata& meta) const {
    return std::any_of(m_sides.begin(), m_sides.end(),
                       [&](const ScannedSide& held) { return SameSide(held.meta, meta); });
}

std::optional<ScannedSide> SideAssembler::Take(const ChunkMetadata& meta) {
    const auto side = std::find_if(m_sides.begin(), m_sides.end(),
                                   [&](const ScannedSide& held) { return SameSide(held.meta, meta); });
    if (side == m_sides.end()) {
        return std::nullopt;
    }
    // Moved out before the erase, which shifts later sides down and invalidates the iterator.
    ScannedSide taken = std::move(*side);
    m_sides.erase(side);
    taken.meta = meta;
    return taken;
}

std::string SideAssembler::Unfinished() const {
    std::string names;
    for (const ScannedSide& side : m_sides) {
        // Names come in the order the sides were started, such as "sheet 2's front, sheet 2's
        // back"; empty when none is held.
        names += (names.empty() ? "" : ", ") + SideName(side.meta);
    }
    return names;
}

} // namespace krnscan
