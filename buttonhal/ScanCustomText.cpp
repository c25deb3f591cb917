// Reading a scan record's custom text: its "key=number" settings and the colour drop-out filter
// they choose with the record.
#include "buttonhal/ScanCustomText.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// Turns free text into settings by searching for each key on its own, so the order of the settings
// does not matter. ParseScanCustomText fills the record through CustomTextNumber, and
// DropOutFilter later weighs the text's drop-out number against the record's colour.
constexpr size_t kMaxCustomText = 64 * 1024;

std::string_view Bounded(const char* pszText) {
    return {pszText, strnlen(pszText, kMaxCustomText)};
}

} // namespace

// The text must not be null here; ParseScanCustomText checks that first. Whatever follows the
// digits is ignored: "RotateImage= +2,AutoCrop=1" gives 2 for "RotateImage=".
std::optional<int32_t> CustomTextNumber(const char* pszText, const char* pszKey) {
    const std::string_view text = Bounded(pszText);
    const size_t found = text.find(pszKey);
    if (found == std::string_view::npos) {
        return std::nullopt;
    }
    size_t at = found + std::strlen(pszKey);
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    // from_chars takes a minus sign but neither leading blanks nor a plus, so both are skipped by
    // hand.
    if (at < text.size() && text[at] == '+') {
        ++at;
    }
    int32_t number = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), number);
    (void)end;
    // Covers missing digits as well as a number beyond 32 bits, such as 3000000000.
    if (error != std::errc()) {
        return std::nullopt;
    }
    return number;
}

ScanCustomText ParseScanCustomText(const char* pszText) {
    ScanCustomText parsed;
    if (pszText == nullptr || pszText[0] == 0) {
        return parsed;
    }
    parsed.bPresent = true;
    // Leaves the default in place when no number is found, so nFlipBackSide stays -1 and its
    // configuration row is skipped.
    auto read = [pszText](const char* pszKey, int32_t* pValue) {
        if (const std::optional<int32_t> number = CustomTextNumber(pszText, pszKey)) {
            *pValue = *number;
        }
    };
    read("AutoColorDetect=", &parsed.nAutoColorDetect);
    parsed.nBDR = CustomTextNumber(pszText, "BDR=");
    // A key without a number still counts, as 0, and so overrides the record's colour with no
    // filter.
    if (Bounded(pszText).find("ColorDropout=") != std::string_view::npos) {
        parsed.nColorDropout = CustomTextNumber(pszText, "ColorDropout=").value_or(0);
    }
    read("Despeckle=", &parsed.nDespeckle);
    read("AutoCrop=", &parsed.nAutoCrop);
    read("AutoDeskew=", &parsed.nAutoDeskew);
    read("BlankPageRemoval=", &parsed.nBlankPageRemoval);
    read("EdgeCleanup=", &parsed.nEdgeCleanup);
    read("RotateImage=", &parsed.nRotateImage);
    read("FlipBackSide=", &parsed.nFlipBackSide);
    return parsed;
}

TW_UINT16 DropOutFilter(int32_t colorDropOut, const std::optional<int32_t>& textDropout) {
    // A number in the text wins even when it names no colour: 7 gives no filter whatever the
    // record says.
    if (textDropout) {
        switch (*textDropout) {
        case 1:
            return TWFT_RED;
        case 2:
            return TWFT_GREEN;
        case 3:
            return TWFT_BLUE;
        default:
            return TWFT_NONE;
        }
    }
    // Red is in the low byte, and only the pure colours match: 0x0000FE gives no filter.
    switch (colorDropOut) {
    case 0x0000FF:
        return TWFT_RED;
    case 0x00FF00:
        return TWFT_GREEN;
    case 0xFF0000:
        return TWFT_BLUE;
    default:
        return TWFT_NONE;
    }
}
