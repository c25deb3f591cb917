// ConvertXmlToImprinterSettings: the selected imprinter item of the working document into the
// record the device's imprinter command carries.
#include "lld/settings/conversion/ImprinterConversion.h"

#include "interfaces/SettingsDocumentPaths.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "lld/settings/model/EngineSettings.h"
#include "lld/settings/model/SettingQuery.h"
#include "platform/kernel32/codepage.h"
#include "platform/text/unicode.h"
#include "support/log/FuncTrace.h"

namespace {

constexpr int kMissing = -1;
constexpr WCHAR kDefaultTopOffset[] = u"0.4";
constexpr WCHAR kDefaultTemplate[] = u"Text format";

namespace paths = settings_paths;

// Below the imprinter's item.
const std::u16string kFontRotationsPath = paths::CurrentOf(paths::kFontRotations);
const std::u16string kFontTypePath = paths::CurrentOf(paths::kFontType);
const std::u16string kResetValuePath = paths::RangeValueOf(paths::kResetValue);
const std::u16string kCounterDigitsPath = paths::RangeValueOf(paths::kCounterDigits);
const std::u16string kTopOffsetPath = paths::RangeValueOf(paths::kTopOffset);
const std::u16string kCounterStartPath = paths::RangeValueOf(paths::kCounterStart);
const std::u16string kLevel2CounterStartPath = paths::RangeValueOf(paths::kLevel2CounterStart);
const std::u16string kLevel3CounterStartPath = paths::RangeValueOf(paths::kLevel3CounterStart);
const std::u16string kCounterStepPath = paths::RangeValueOf(paths::kCounterStep);
constexpr const WCHAR* kTemplatePath = paths::kPrinterEscString;

constexpr WCHAR kMissingValueMessage[] = u"ConvertXmlToImprinterSettings cannot get %s";

// The device's orientation code of a font rotation in degrees.
BYTE OrientationOf(int iDegrees) {
    switch (iDegrees) {
    case 0:
        return 2;
    case 90:
        return 0;
    case 180:
        return 3;
    case 270:
        return 1;
    default:
        return 0;
    }
}

// The decimal value of a text as the C run-time reads one: leading blanks skipped, the longest
// number taken, 0 when there is none.
double DecimalOf(const std::u16string& strText) {
    std::string text = platform::Utf16ToUtf8(strText);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return 0.0;
    }
    if (text[first] == '+') {
        text.erase(first, 1);
    }
    double dValue = 0.0;
    const auto result = std::from_chars(text.data() + first, text.data() + text.size(), dValue);
    return result.ec == std::errc() ? dValue : 0.0;
}

// The start position in device steps: millimetres past the first 10, in steps of 3.44 mm along
// an upright or upside-down line and 2.38 mm across a turned one, rounded half up.
BYTE StartPositionOf(double dInches, int iDegrees) {
    const double dStep = (iDegrees == 0 || iDegrees == 180) ? 3.44 : 2.38;
    const double dPosition = std::trunc((dInches * 25.4 - 10.0) / dStep + 0.5);
    // Out-of-range offsets are clamped before the low byte is taken: converting a double
    // beyond the int range would be undefined.
    if (!(dPosition > 0.0)) {
        return 0;
    }
    const double dClamped = dPosition < 2147483647.0 ? dPosition : 2147483647.0;
    return static_cast<BYTE>(static_cast<unsigned int>(dClamped) & 0xFF);
}

} // namespace

bool CScannerSettings_Eng::ConvertXmlToImprinterSettings(SettingsStore* pStore, const WCHAR* pszItemID,
                                                         BYTE* pbyEnabled, ImprinterRecord* pRecord) {
    bool bResult = false;
    CTracedCall trace(*this, u"ConvertXmlToImprinterSettings", TraceDetail::Always, ReturnsBool(&bResult),
                      u"pszItemID = %s", pszItemID);
    if (pStore == nullptr || pszItemID == nullptr || pbyEnabled == nullptr || pRecord == nullptr) {
        LogError(u"ConvertXmlToImprinterSettings failed because of invalid parameter");
        return bResult;
    }

    pStore->GoRoot();
    *pbyEnabled = 0;
    const std::u16string strXPath = OutsideStreamRequestOptions(
        u".//" + paths::ItemNamed(paths::kImprinterName, u'\'') +
        paths::AttributeIs(paths::kIdAttribute, pszItemID, u'\'') + paths::IsSet());
    if (!pStore->SelectNode(strXPath.c_str())) {
        bResult = true;
        return bResult;
    }

    *pbyEnabled = 1;
    std::memset(pRecord, 0, sizeof(*pRecord));

    // Every value below the item is optional: a missing (or negative) one is logged and takes its
    // default.
    auto readInt = [&](const std::u16string& strPath, int iDefault) {
        const int iValue = pStore->GetIntAt(strPath.c_str(), kMissing);
        if (iValue < 0) {
            LogError(kMissingValueMessage, strPath.c_str());
            return iDefault;
        }
        return iValue;
    };
    auto readText = [&](const std::u16string& strPath, const WCHAR* pszDefault) {
        CComBSTR bstrValue;
        if (!pStore->GetTextAt(strPath.c_str(), bstrValue)) {
            LogError(kMissingValueMessage, strPath.c_str());
            return std::u16string(pszDefault);
        }
        return std::u16string(bstrValue.m_str != nullptr ? static_cast<const WCHAR*>(bstrValue.m_str) : u"");
    };

    const int iDegrees = readInt(kFontRotationsPath, 0);
    pRecord->byOrientation = OrientationOf(iDegrees);

    pRecord->byFontAtr = readInt(kFontTypePath, 0) == 0 ? IMPRINTER_FONT_DEFAULT : 0;
    if (readInt(kResetValuePath, 1) == 0) {
        pRecord->byFontAtr |= IMPRINTER_FONT_NO_RESET;
    }

    pRecord->byCounterDigit = static_cast<BYTE>(readInt(kCounterDigitsPath, 1) & 0xFF);

    pRecord->byStartPosition =
        StartPositionOf(DecimalOf(readText(kTopOffsetPath, kDefaultTopOffset)), iDegrees);

    const int iCounter1 = readInt(kCounterStartPath, 0);
    const int iCounter2 = readInt(kLevel2CounterStartPath, 0);
    const int iCounter3 = readInt(kLevel3CounterStartPath, 0);
    const int iStep = readInt(kCounterStepPath, 0);

    const std::string strTemplate = platform::WideToCodePage(readText(kTemplatePath, kDefaultTemplate));

    if (!ExpandImprinterText(iCounter1, iCounter2, iCounter3, iStep, strTemplate.c_str(), pRecord->byText,
                             &pRecord->byReserved_0x04[0])) {
        LogError(u"ConvertXmlToImprinterSettings failed to expand the imprinter text of %s", pszItemID);
        return bResult;
    }
    bResult = true;
    return bResult;
}
