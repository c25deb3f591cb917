// The driver's own messages, the description of a code (by the scanner object when there is one)
// and the Result text composed from them.
#include "lld/core/module/ResultText.h"

#include "lld/core/scanner/EngineLLD.h"
#include "platform/text/format.h"

namespace {

// Turns a result code into the text a caller receives. The fixed table is asked first, so its
// wording wins even where a scanner object has its own for the same code. Codes the table lacks go
// to the scanner object, or to a class-level lookup when that object must be left alone. The
// description found and the code are then joined into the Result text.
struct DriverMessage {
    LLDError lCode;
    const WCHAR* pszText;
};

constexpr DriverMessage kDriverMessages[] = {
    {2, u"An item is jammed in the scanner."},
    {75, u"The ADF cable is not securely plugged into the base of the scanner."},
    {0x8000, u"Cannot connect to the scanner."},
    {0x8001, u"The scanner did not respond within a specified time period."},
    {0x8002, u"The LLD has stopped responding or an unexpected error has occurred."},
    {0x8003, u"An invalid device handle has been passed to the LLD."},
    {0x8004, u"An invalid XML string has been passed to the LLD."},
    {0x8005, u"An LLD function has received an invalid parameter."},
    {0x8006, u"An XML string has an invalid value."},
    {0x8007, u"Wrong command sequence"},
    {0x8008, u"The scanner is in use by another application."},
    {0x8009, u"The LLD cannot allocate enough memory to complete the operation."},
    {0x800A, u"The requested function is not implemented in the LLD."},
    {0x800B, u"The scanner lamp is warming up."},
    {0x800C, u"The LLD accepted the settings but at least one value was adjusted to an allowed value."},
};

} // namespace

const WCHAR* FindDriverMessage(LLDError lCode) {
    for (const DriverMessage& message : kDriverMessages) {
        if (message.lCode == lCode) {
            return message.pszText;
        }
    }
    // Null tells the two describing functions to look further; codes 0 and 7, for instance, have
    // no row.
    return nullptr;
}

// pLLD may be null and is used only when the table has no row: 75 never reaches it, while 7 with a
// null pLLD gives the fallback text.
std::u16string DescribeError(CKRNEngineLLD* pLLD, LLDError lCode) {
    if (const WCHAR* pszText = FindDriverMessage(lCode)) {
        return pszText;
    }
    if (pLLD != nullptr) {
        return pLLD->GetLastErrorString(lCode);
    }
    return u"Unknown Error Code";
}

std::u16string DescribeErrorOfBusyObject(LLDError lCode) {
    if (const WCHAR* pszText = FindDriverMessage(lCode)) {
        return pszText;
    }
    // A static call, so no instance is needed or read.
    return CEngineInterface::GetErrorString(lCode);
}

// The code is printed in decimal, so 0x8007 comes out as 32775.
std::u16string ComposeResult(LLDError lCode, const std::u16string& strDescription) {
    return platform::FormatWide(u"<Result><ErrorCode>%d</ErrorCode><Description>%s</Description></Result>",
                                lCode, strDescription.c_str());
}
