// The sense data of a failed command turned into the driver's result code and texts.
#include "lld/device/commands/EngineInterface.h"
#include "lld/device/sense/LLDError.h"
#include "lld/device/sense/SenseTable.h"

// Looks up the masked sense key, ASC and ASCQ, returns the row's result code and leaves its text
// in m_strLastSenseText. The fallback text is stored first, so an unlisted triple cannot leave the
// text of an earlier failure behind.
LLDError CEngineInterface::InterpretSenseData(const SenseData& sense) {
    m_strLastSenseText = u"ERR UNKNOWN";
    const SenseCondition* pCondition =
        FindSenseCondition(sense.SenseKey & SENSE_KEY_MASK, sense.SenseCode, sense.SenseQualifier);
    if (pCondition == nullptr) {
        return LLD_UNKNOWN_ERROR;
    }
    m_strLastSenseText = pCondition->pszText;
    return pCondition->code;
}

// Interprets m_LastSense afresh on each call and drops the code, so the text matches the stored
// sense even if another record was interpreted in between.
std::u16string CEngineInterface::GetLastError() {
    InterpretSenseData(m_LastSense);
    return m_strLastSenseText;
}

std::u16string CEngineInterface::GetErrorString(LLDError code) {
    const WCHAR* pszMessage = FindErrorMessage(code);
    // The null check must come first, as a std::u16string cannot be built from a null pointer.
    return pszMessage != nullptr ? pszMessage : u"Unknown Error Code";
}
