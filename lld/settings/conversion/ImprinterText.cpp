// ExpandImprinterText: an imprinter text template into the record's text bytes. Fields in braces
// become names, counter escapes or date and time escapes; everything else is copied.
#include <cstring>
#include <string>
#include <string_view>

#include "lld/settings/conversion/ImprinterConversion.h"
#include "lld/settings/model/EngineSettings.h"
#include "platform/advapi32/user_names.h"
#include "support/utilities/TextRoutines.h"

namespace {

constexpr char kEscape = 0x1B;
// A counter field is its seven-digit value and a one-digit step.
constexpr std::size_t kCounterFieldLength = 8;
constexpr int kCounterModulus = 10000000;
// Names and copied fields may fill the text up to this length; the last byte stays free.
constexpr std::size_t kTextLimit = IMPRINTER_TEXT_LENGTH - 1;
// The longest length at which a counter (2 + 8 bytes) or a date or time escape (2 bytes) fits.
constexpr std::size_t kCounterFitsAt = kTextLimit - 2 - kCounterFieldLength;
constexpr std::size_t kDateFitsAt = kTextLimit - 2;
constexpr char kDefaultComputerName[] = "MYCOMPUTER";

struct EscapeField {
    std::string_view field;
    char code;
};

enum class CounterLevel { First, Second, Third };

struct CounterField {
    std::string_view field;
    char code;
    CounterLevel level;
};

constexpr CounterField kCounterFields[] = {
    {"{#_b}", 0x00, CounterLevel::First},
    {"{#0b}", 0x01, CounterLevel::First},
    {"{#0b2}", 0x04, CounterLevel::Second},
    {"{#0b3}", 0x05, CounterLevel::Third},
};

constexpr EscapeField kDateFields[] = {
    {"{YY/MM/DD}", 0x10},      {"{YYYY/MM/DD}", 0x11}, {"{MM/DD/YY}", 0x12},
    {"{DD MMM., YYYY}", 0x13}, {"{HH:mm}", 0x20},      {"{HH:mm:ss}", 0x21},
};

// The eight characters of a counter field: the value as seven digits with leading zeros and the
// step as one. A value beyond seven digits keeps its low seven (the device's counter wraps
// there) and a step beyond one digit is taken as 9, so the field never grows past its eight
// characters; negative values count as 0.
std::string CounterText(int iCounter, int iStep) {
    const int iValue = iCounter < 0 ? 0 : iCounter % kCounterModulus;
    const int iDigit = iStep < 0 ? 0 : (iStep > 9 ? 9 : iStep);
    std::string text(kCounterFieldLength, '0');
    int iRest = iValue;
    for (std::size_t i = kCounterFieldLength - 1; i-- > 0;) {
        text[i] = static_cast<char>('0' + iRest % 10);
        iRest /= 10;
    }
    text[kCounterFieldLength - 1] = static_cast<char>('0' + iDigit);
    return text;
}

std::string ComputerName() {
    char szName[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD dwSize = sizeof(szName);
    if (!GetComputerNameA(szName, &dwSize)) {
        return kDefaultComputerName;
    }
    return std::string(szName, dwSize < sizeof(szName) ? dwSize : sizeof(szName) - 1);
}

// Appends to the text when the output fits (the length after it at most limit, and never past
// the text bytes); false when it does not.
bool Append(BYTE* pbyText, std::size_t& length, std::string_view output, std::size_t limit) {
    if (length + output.size() > limit || length + output.size() > IMPRINTER_TEXT_LENGTH) {
        return false;
    }
    std::memcpy(pbyText + length, output.data(), output.size());
    length += output.size();
    return true;
}

} // namespace

bool CScannerSettings_Eng::ExpandImprinterText(int iCounter1, int iCounter2, int iCounter3, int iStep,
                                               const char* pszTemplate, BYTE* pbyText, BYTE* pbyLength) {
    if (pszTemplate == nullptr || pbyText == nullptr || pbyLength == nullptr) {
        return false;
    }
    const std::string_view strTemplate(pszTemplate);
    if (strTemplate.size() > IMPRINTER_TEXT_LENGTH) {
        return false;
    }

    std::memset(pbyText, 0, IMPRINTER_TEXT_LENGTH);
    std::size_t length = 0;
    *pbyLength = 0;
    const std::string strUser = WideToAnsi(GetConsoleUserName());
    const std::string strComputer = ComputerName();
    const std::string strProduct = WideToAnsi(m_strProductName);

    // The output of one closed field; false when it does not fit, which ends the expansion.
    auto expandField = [&](std::string_view field) {
        if (field == "{FN}") {
            return Append(pbyText, length, strProduct, kTextLimit);
        }
        if (field == "{Mach}") {
            return Append(pbyText, length, strComputer, kTextLimit);
        }
        if (field == "{User}") {
            return Append(pbyText, length, strUser, kTextLimit);
        }
        for (const CounterField& counter : kCounterFields) {
            if (field == counter.field) {
                const int iCounter = counter.level == CounterLevel::First    ? iCounter1
                                     : counter.level == CounterLevel::Second ? iCounter2
                                                                             : iCounter3;
                if (length > kCounterFitsAt) {
                    return false;
                }
                const std::string output = std::string{kEscape, counter.code} + CounterText(iCounter, iStep);
                return Append(pbyText, length, output, IMPRINTER_TEXT_LENGTH);
            }
        }
        for (const EscapeField& date : kDateFields) {
            if (field == date.field) {
                if (length > kDateFitsAt) {
                    return false;
                }
                return Append(pbyText, length, std::string{kEscape, date.code}, IMPRINTER_TEXT_LENGTH);
            }
        }
        return Append(pbyText, length, field, kTextLimit);
    };

    bool bInField = false;
    std::size_t fieldStart = 0;
    for (std::size_t i = 0; i < strTemplate.size(); ++i) {
        const char c = strTemplate[i];
        if (bInField) {
            // A second "{" inside a field belongs to the field's text.
            if (c == '}') {
                bInField = false;
                if (!expandField(strTemplate.substr(fieldStart, i - fieldStart + 1))) {
                    break;
                }
            }
            continue;
        }
        if (c == '{') {
            bInField = true;
            fieldStart = i;
            continue;
        }
        // A literal byte when fields have already filled the text ends the expansion as a field
        // that does not fit would: nothing further could fit either.
        if (!Append(pbyText, length, std::string_view(&c, 1), IMPRINTER_TEXT_LENGTH)) {
            break;
        }
    }
    *pbyLength = static_cast<BYTE>(length);
    return true;
}
