// ScanConditionMessage: the device's conditions in words, or the driver's description with its code, after
// which sheet the scan stopped and how many sides are kept; an empty feeder before any side said as such.
#include "tools/krnscan/ScanConditionMessage.h"

#include "tools/krnscan/HalFailure.h"

namespace krnscan {
namespace {

struct ConditionText {
    LONG lCode;
    const char* pszText;
};

const ConditionText kConditions[] = {
    {2, "a paper jam stopped the scan: clear the paper path"},
    {4, "the cover is open: close it"},
    {10,
     "a double feed (more than one sheet at once) stopped the scan: check the sheets and feed them again"},
    {70,
     "a double feed (more than one sheet at once) stopped the scan: check the sheets and feed them again"},
    {71, "a folded corner stopped the scan: smooth the sheet and feed it again"},
    {72, "a folded corner stopped the scan: smooth the sheet and feed it again"},
    {67, "a skewed sheet stopped the scan: straighten it in the feeder and feed it again"},
    {68, "the manual feeder is empty: put the next sheet in and scan again"},
    {69, "the feeder ran out of paper"},
    // The driver's "Cannot connect to the scanner.": also a scanner still there that stalled, timed out
    // or babbled in a transfer and then sent no reason for it.
    {0x8000, "the scanner cannot be reached: it was unplugged or switched off, or it stopped answering"},
};

} // namespace

std::string ScanConditionMessage(LONG lCode, const std::string& strDescription, unsigned uLastSheet,
                                 std::size_t stSidesKept) {
    if (lCode == 7 && stSidesKept == 0) {
        return "the feeder is empty: load the sheets and scan again";
    }
    // A broken way to the scanner is named by its cause, with the system's code in the text.
    std::string strWhat = lCode == kServiceEnded || lCode == kServerGone
                              ? strDescription
                              : strDescription + " (error " + std::to_string(lCode) + ")";
    for (const ConditionText& condition : kConditions) {
        if (condition.lCode == lCode) {
            strWhat = condition.pszText;
            break;
        }
    }
    const std::string strWhere =
        uLastSheet == 0 ? "before the first sheet" : "after sheet " + std::to_string(uLastSheet);
    std::string strMessage = "the scan stopped " + strWhere + ": " + strWhat;
    if (stSidesKept != 0) {
        strMessage += "; the " + std::to_string(stSidesKept) + (stSidesKept == 1 ? " side" : " sides") +
                      " read before it are kept";
    }
    return strMessage;
}

} // namespace krnscan
