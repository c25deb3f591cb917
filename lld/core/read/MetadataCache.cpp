// CMetadataTemplate's markers, split and fill, and CMetadataCache's validation and store.
#include "lld/core/read/MetadataCache.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// Neither XML markup nor anything a settings value holds: it passes the serializer unchanged.
constexpr char16_t kMarkerStart[] = u"#KRN-SLOT-";
// sizeof counts the terminating null, which is taken off: the start has 10 characters and a whole
// marker 13.
constexpr std::size_t kMarkerStartLength = sizeof(kMarkerStart) / sizeof(char16_t) - 1;
constexpr std::size_t kMarkerLength = kMarkerStartLength + 3; // two digits and '#'

// A 64-bit number in decimal: at most 20 characters.
struct DecimalText {
    explicit DecimalText(std::int64_t llValue) {
        // to_chars writes no terminating null, so the length is the sole record of where the
        // digits end.
        length =
            static_cast<std::size_t>(std::to_chars(digits, digits + sizeof(digits), llValue).ptr - digits);
    }
    char digits[24];
    std::size_t length = 0;
};

} // namespace

// Any difference makes Find report no entry, and GenerateMetaData then builds the text anew.
bool MetadataJobInputs::operator==(const MetadataJobInputs& other) const {
    // The descriptor is a packed device record: its bytes are its fields.
    return std::memcmp(&descriptor, &other.descriptor, sizeof descriptor) == 0 &&
           bySourceMode == other.bySourceMode && bGammaIdentity == other.bGammaIdentity;
}

// Two digits in each marker keep the length constant, which Prepare relies on. Slot 7 gives
// "#KRN-SLOT-07#"; slots above 99 would not fit.
std::u16string CMetadataTemplate::Marker(int iSlot) {
    std::u16string strMarker(kMarkerStart);
    strMarker.push_back(static_cast<char16_t>(u'0' + iSlot / 10));
    strMarker.push_back(static_cast<char16_t>(u'0' + iSlot % 10));
    strMarker.push_back(u'#');
    return strMarker;
}

// Cuts the text at its markers into one piece more than there are slots. "a#KRN-SLOT-07#b" gives
// the pieces "a" and "b", slot 7 and a fixed length of 2. After a false return the members are
// partly filled, and the object must not be used for Fill.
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
        if (found + kMarkerLength > strText.size()) {
            return false;
        }
        const char16_t tens = strText[found + kMarkerStartLength];
        const char16_t ones = strText[found + kMarkerStartLength + 1];
        if (tens < u'0' || tens > u'9' || ones < u'0' || ones > u'9' ||
            strText[found + kMarkerLength - 1] != u'#') {
            return false;
        }
        const int iSlot = (tens - u'0') * 10 + (ones - u'0');
        // The slot indexes MetadataNumbers::allValues in Fill without another check, so it is
        // bounded here.
        if (iSlot >= kMetadataSlotCount) {
            return false;
        }
        // Two markers in a row give an empty piece, which keeps pieces and slots in step.
        m_Pieces.push_back(strText.substr(position, found - position));
        m_Slots.push_back(iSlot);
        position = found + kMarkerLength;
    }
    m_Pieces.push_back(strText.substr(position));
    for (const std::u16string& strPiece : m_Pieces) {
        m_FixedLength += strPiece.size();
    }
    return true;
}

// Needs a successful Prepare. The numbers are converted first so that the exact length is known
// and the string is allocated once; the caller owns it.
BSTR CMetadataTemplate::Fill(const MetadataNumbers& numbers) const {
    std::vector<DecimalText> values;
    values.reserve(m_Slots.size());
    std::size_t length = m_FixedLength;
    for (int iSlot : m_Slots) {
        values.emplace_back(numbers.allValues[iSlot]);
        length += values.back().length;
    }
    // The length excludes the terminating null, which SysAllocStringLen adds itself.
    BSTR bstrText = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    if (bstrText == nullptr) {
        return nullptr;
    }
    char16_t* pOut = bstrText;
    for (std::size_t i = 0; i < m_Slots.size(); ++i) {
        pOut = std::copy(m_Pieces[i].begin(), m_Pieces[i].end(), pOut);
        pOut = std::copy(values[i].digits, values[i].digits + values[i].length, pOut);
    }
    // The last piece has no number after it, so the loop leaves it over.
    std::copy(m_Pieces.back().begin(), m_Pieces.back().end(), pOut);
    return bstrText;
}

void CMetadataCache::Validate(ULONG ulSettingsChanges, BSTR bstrCurrentSettings,
                              const std::u16string& strDocumentSourceID) {
    // SysStringLen answers 0 for null, so missing settings compare as an empty text.
    const std::u16string_view settingsText(bstrCurrentSettings != nullptr ? bstrCurrentSettings : u"",
                                           SysStringLen(bstrCurrentSettings));
    if (m_bValid && strDocumentSourceID == m_strDocumentSourceID) {
        if (ulSettingsChanges == m_ulSettingsChanges) {
            return;
        }
        // The settings are written back after every page, mostly as they were: what was prepared
        // from the same text still holds.
        if (settingsText == m_strSettingsText) {
            // Taking over the new count spares the next chunk the text comparison.
            m_ulSettingsChanges = ulSettingsChanges;
            return;
        }
    }
    Clear();
    m_bValid = true;
    m_ulSettingsChanges = ulSettingsChanges;
    m_strSettingsText.assign(settingsText);
    m_strDocumentSourceID = strDocumentSourceID;
}

// The pointer belongs to the cache. Null means that nothing is prepared or that it was prepared
// from other inputs.
const CMetadataTemplate* CMetadataCache::Find(int iSide, bool bSecondWindow,
                                              const MetadataJobInputs& inputs) const {
    const Prepared* pPrepared = m_apPrepared[iSide][bSecondWindow ? 1 : 0].get();
    return pPrepared != nullptr && pPrepared->inputs == inputs ? &pPrepared->text : nullptr;
}

// Parses on first need and keeps the document until Clear. Later calls ignore the argument, so
// Validate must have run for the same settings. A failed parse is not kept.
MSXML6StoreBSTR* CMetadataCache::Settings(BSTR bstrCurrentSettings) {
    if (m_pSettings == nullptr) {
        auto pSettings = std::make_unique<MSXML6StoreBSTR>();
        if (bstrCurrentSettings == nullptr || !pSettings->LoadXML(bstrCurrentSettings)) {
            return nullptr;
        }
        m_pSettings = std::move(pSettings);
    }
    // The previous build left the store on a Format node.
    m_pSettings->GoRoot();
    return m_pSettings.get();
}

// Replaces what this side and window held, which ends the life of pointers to the old text.
const CMetadataTemplate* CMetadataCache::Store(int iSide, bool bSecondWindow, const MetadataJobInputs& inputs,
                                               CMetadataTemplate prepared) {
    auto& pSlot = m_apPrepared[iSide][bSecondWindow ? 1 : 0];
    pSlot = std::make_unique<Prepared>(Prepared{inputs, std::move(prepared)});
    return &pSlot->text;
}

void CMetadataCache::Clear() {
    for (auto& row : m_apPrepared) {
        for (auto& pPrepared : row) {
            pPrepared.reset();
        }
    }
    // The parsed settings belong to the old text and must go with it, or Settings would keep
    // serving them.
    m_pSettings.reset();
    m_bValid = false;
    m_strSettingsText.clear();
    m_strDocumentSourceID.clear();
}
