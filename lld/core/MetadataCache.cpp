/*
 * Keeps metadata text ready-made, so that only its numbers have to be put in again. The text is
 * built with markers where numbers belong; Prepare cuts it at them, and Fill joins the pieces with
 * the current values. The cache holds such templates by side and window for one pair of settings
 * and document source ID. Find comes before Store, because it is Find that records this pair and
 * drops templates made for another.
 */
#include "lld/core/MetadataCache.h"

#include <charconv>
#include <cstring>

namespace {

// Neither XML markup nor anything a settings value holds: it passes the serializer unchanged.
constexpr char16_t kMarkerStart[] = u"#KRN-SLOT-";
// The array size counts the terminating zero, which the subtraction removes.
constexpr std::size_t kMarkerStartLength = sizeof(kMarkerStart) / sizeof(char16_t) - 1;
constexpr std::size_t kMarkerLength = kMarkerStartLength + 3; // two digits and '#'

void AppendNumber(std::u16string& strOut, std::int64_t llValue) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
    // of room.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof(digits), llValue);
    for (const char* p = digits; p != result.ptr; ++p) {
        strOut.push_back(static_cast<char16_t>(*p));
    }
}

} // namespace

// Slot 7 gives "#KRN-SLOT-07#". Two digits limit slots to 0 to 99.
std::u16string CMetadataTemplate::Marker(int iSlot) {
    std::u16string strMarker(kMarkerStart);
    strMarker.push_back(static_cast<char16_t>(u'0' + iSlot / 10));
    strMarker.push_back(static_cast<char16_t>(u'0' + iSlot % 10));
    strMarker.push_back(u'#');
    return strMarker;
}

// Leaves one piece more than slots: "a#KRN-SLOT-03#b" becomes "a", "b" and slot 3. On false the
// template is half built and must not be filled.
bool CMetadataTemplate::Prepare(const std::u16string& strText, bool bJpeg) {
    m_bJpeg = bJpeg;
    m_Pieces.clear();
    m_Slots.clear();
    m_FixedLength = 0;
    std::size_t position = 0;
    for (;;) {
        const std::size_t found = strText.find(kMarkerStart, position);
        if (found == std::u16string::npos) {
            break;
        }
        // A marker cut off by the end of the text is refused here, which keeps the indexing below
        // in bounds.
        if (found + kMarkerLength > strText.size()) {
            return false;
        }
        const char16_t tens = strText[found + kMarkerStartLength];
        const char16_t ones = strText[found + kMarkerStartLength + 1];
        if (tens < u'0' || tens > u'9' || ones < u'0' || ones > u'9' || strText[found + kMarkerLength - 1] != u'#') {
            return false;
        }
        const int iSlot = (tens - u'0') * 10 + (ones - u'0');
        if (iSlot >= kMetadataSlotCount) {
            return false;
        }
        m_Pieces.push_back(strText.substr(position, found - position));
        m_Slots.push_back(iSlot);
        position = found + kMarkerLength;
    }
    // The rest is stored even when empty, so Fill has a last piece to add.
    m_Pieces.push_back(strText.substr(position));
    for (const std::u16string& strPiece : m_Pieces) {
        m_FixedLength += strPiece.size();
    }
    return true;
}

// Needs a successful Prepare first, since back() requires a piece.
std::u16string CMetadataTemplate::Fill(const MetadataNumbers& numbers) const {
    std::u16string strText;
    strText.reserve(m_FixedLength + m_Slots.size() * 20);
    for (std::size_t i = 0; i < m_Slots.size(); ++i) {
        strText += m_Pieces[i];
        AppendNumber(strText, numbers.allValues[m_Slots[i]]);
    }
    strText += m_Pieces.back();
    return strText;
}

// Null means the caller has to prepare and store a template. The cache owns the returned one,
// which lasts until it is replaced or cleared.
const CMetadataTemplate* CMetadataCache::Find(int iSide, bool bSecondWindow, const std::u16string& strDocumentSourceID,
                                              BSTR bstrCurrentSettings) {
    const std::size_t length = bstrCurrentSettings != nullptr ? SysStringLen(bstrCurrentSettings) : 0;
    // A null settings string counts as an empty one.
    const bool bSameSettings =
        length == m_strSettings.size() &&
        (length == 0 || std::memcmp(bstrCurrentSettings, m_strSettings.data(), length * sizeof(char16_t)) == 0);
    if (!bSameSettings || strDocumentSourceID != m_strDocumentSourceID) {
        // All templates share the one pair of keys, so a change to either makes every one of them
        // stale.
        Clear();
        m_strSettings.assign(bstrCurrentSettings != nullptr ? bstrCurrentSettings : u"", length);
        m_strDocumentSourceID = strDocumentSourceID;
        return nullptr;
    }
    return m_apPrepared[iSide][bSecondWindow ? 1 : 0].get();
}

const CMetadataTemplate* CMetadataCache::Store(int iSide, bool bSecondWindow, CMetadataTemplate prepared) {
    auto& pSlot = m_apPrepared[iSide][bSecondWindow ? 1 : 0];
    pSlot = std::make_unique<CMetadataTemplate>(std::move(prepared));
    return pSlot.get();
}

void CMetadataCache::Clear() {
    for (auto& row : m_apPrepared) {
        for (auto& pPrepared : row) {
            pPrepared.reset();
        }
    }
    m_strSettings.clear();
    m_strDocumentSourceID.clear();
}
