// The Frame pass of SetCurrent: the scan area is kept inside the document source's limits, in
// thousandths of an inch, computed in 64 bits so that no client value can overflow.
#include <optional>
#include <string>
#include <tuple>

#include "interfaces/SettingsDocumentPaths.h"
#include "lld/device/sense/LLDError.h"
#include "lld/settings/model/ScannerSettingsBase.h"
#include "lld/settings/model/ScopedStorePosition.h"
#include "lld/settings/model/SettingsText.h"
#include "platform/text/format.h"
#include "support/xmlstore/XmlStoreInteger.h"

namespace {

namespace paths = settings_paths;

// The integer text of the named child of the current node; false when there is none.
bool ReadChildInt(SettingsStore& store, const WCHAR* pszName, LONGLONG& llValue) {
    CComBSTR bstrText;
    // On false llValue stays untouched, which ChildIntOr relies on to keep its default.
    if (!store.GetTextAt(pszName, bstrText)) {
        return false;
    }
    llValue = ReadLeadingInt(bstrText.m_str);
    return true;
}

LONGLONG ChildIntOr(SettingsStore& store, const WCHAR* pszName, LONGLONG llDefault) {
    LONGLONG llValue = llDefault;
    ReadChildInt(store, pszName, llValue);
    return llValue;
}

bool WriteChildInt(SettingsStore& store, const WCHAR* pszName, LONGLONG llValue) {
    // The cast makes the argument match %lld whatever type LONGLONG is defined as.
    const std::u16string strText = platform::FormatWide(u"%lld", static_cast<long long>(llValue));
    return store.SetTextAt(pszName, strText.c_str());
}

// An over-scan value the working frame takes; an empty one is written as "Off".
bool IsOverScanValue(const CComBSTR& bstrValue) {
    const std::u16string_view value = BstrView(bstrValue);
    return value.empty() || value == paths::kOverScanOff || value == paths::kOverScanOn ||
           value == paths::kOverScanAuto;
}

} // namespace

// Reads the limits, returns to the frame, merges the four edges and then the OverScan marks. Both
// stores must stand on their frames, and bstrPath must lead to the working one. A corrected edge
// is reported through lResult; the return value is kept for failures.
LLDError CKRNScannerSettingsBase::MergeFrame(SettingsStore& work, SettingsStore& input,
                                             const CComBSTR& bstrPath, LLDError& lResult) {
    CScopedStorePosition workFrame(work);
    CScopedStorePosition inputFrame(input);

    FrameLimits limits{};
    // This has to come first while the working store is still on the frame, because the resolution
    // is looked up relative to it.
    if (const LLDError lError = ReadFrameLimits(work, bstrPath, limits); lError != 0) {
        return lError;
    }
    // Reading the limits moved the working store away, and the edges are written relative to the
    // frame.
    work.GoRoot();
    if (!work.SelectNode(bstrPath)) {
        LogError(u"SetCurrent failed because of bad Supported settings - %s", bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }

    // Each edge is checked against the limits and the edges merged before it.
    LONGLONG llTop = 0;
    LONGLONG llLeft = 0;
    LONGLONG llLength = 0;
    LONGLONG llWidth = 0;
    // A rule returns nothing to accept a value, or the value to use instead. Top must leave room
    // for the shortest scan: with a maximum length of 14000 and a minimum of 2000, 12000 is
    // accepted and 12001 becomes 0.
    const FrameEdgeRule top = [&](LONGLONG llValue) -> std::optional<LONGLONG> {
        if (llValue < 0 || llValue > limits.llMaxLength - limits.llMinLength) {
            return 0;
        }
        return std::nullopt;
    };
    // The same test across the page: the left edge must leave room for the minimum width.
    const FrameEdgeRule left = [&](LONGLONG llValue) -> std::optional<LONGLONG> {
        if (llValue < 0 || llValue > limits.llWidth - limits.llMinWidth) {
            return 0;
        }
        return std::nullopt;
    };
    // Captures llTop by reference and so sees the merged top edge. With top 1000 and a maximum of
    // 14000, a length of 13500 would end at 14500 and is cut to 13000. As top was bounded first,
    // the cut does not go below the minimum length, provided the maximum is not smaller than the
    // minimum.
    const FrameEdgeRule length = [&](LONGLONG llValue) -> std::optional<LONGLONG> {
        if (llTop + llValue > limits.llMaxLength) {
            return limits.llMaxLength - llTop;
        }
        if (llValue < limits.llMinLength) {
            return limits.llMinLength;
        }
        return std::nullopt;
    };
    // Mirrors the length rule with the merged left edge: with a limit of 8500 and left 500, a
    // width of 8500 becomes 8000.
    const FrameEdgeRule width = [&](LONGLONG llValue) -> std::optional<LONGLONG> {
        if (llLeft + llValue > limits.llWidth) {
            return limits.llWidth - llLeft;
        }
        if (llValue < limits.llMinWidth) {
            return limits.llMinWidth;
        }
        return std::nullopt;
    };
    // The order matters: top must be merged before length and left before width, since the later
    // rules read the earlier results. The list needs elements of one type, which is why the rules
    // are declared as FrameEdgeRule and not as plain lambdas.
    for (const auto& [pszEdge, rule, pllValue] :
         {std::tuple{paths::kTop, &top, &llTop}, std::tuple{paths::kLeft, &left, &llLeft},
          std::tuple{paths::kLength, &length, &llLength}, std::tuple{paths::kWidth, &width, &llWidth}}) {
        if (const LLDError lError = MergeFrameEdge(work, input, bstrPath, pszEdge, *rule, *pllValue, lResult);
            lError != 0) {
            return lError;
        }
    }

    return MergeFrameOverScan(work, input);
}

// The limits of the document source that holds the frame; the working store is left anywhere.
LLDError CKRNScannerSettingsBase::ReadFrameLimits(SettingsStore& work, const CComBSTR& bstrPath,
                                                  FrameLimits& limits) {
    // The path starts at the frame's parent, so it must be read before the store goes to the root.
    // A result of 0 keeps the line count from being divided by it below.
    const LONGLONG llResolution = work.GetIntAt((u"../" + paths::CurrentOf(paths::kResolutions)).c_str(), 0);

    std::u16string strLimits(BstrView(bstrPath));
    // Cuts the frame's path where the image sources begin, which leaves the prefix that the limits
    // are appended to. A path without that part is kept whole.
    const std::size_t uCut = strLimits.find(paths::kImageSources);
    if (uCut != std::u16string::npos) {
        strLimits.resize(uCut);
    }
    strLimits += paths::kLimits;
    work.GoRoot();
    if (!work.SelectNode(strLimits.c_str())) {
        LogError(u"SetCurrent failed because of bad Supported settings XML - %s", bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }

    if (!ReadChildInt(work, paths::kWidth, limits.llWidth)) {
        LogError(u"SetCurrent failed because of bad Supported settings(Frame.Width) - %s", bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }
    // The two long-length figures take precedence; the plain length is read only when both are
    // missing.
    LONGLONG llLines = 0;
    LONGLONG llLongLength = 0;
    const bool bHasLines = ReadChildInt(work, paths::kLongLengthLines, llLines);
    const bool bHasLongLength = ReadChildInt(work, paths::kLongLengthLimit, llLongLength);
    if (bHasLines && llResolution != 0) {
        // Multiplying first keeps the precision: 1000 lines at resolution 300 give 3333, whereas
        // 1000 / 300 would already be cut to 3. If a long-length limit is given as well, the
        // smaller of the two holds.
        limits.llMaxLength = llLines * 1000 / llResolution;
        if (bHasLongLength && llLongLength < limits.llMaxLength) {
            limits.llMaxLength = llLongLength;
        }
    } else if (bHasLongLength) {
        limits.llMaxLength = llLongLength;
    } else if (bHasLines) {
        limits.llMaxLength = llLines;
    } else if (!ReadChildInt(work, paths::kLength, limits.llMaxLength)) {
        LogError(u"SetCurrent failed because of bad Supported settings(Frame.Length) - %s", bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }
    // Both minimums are required, because the edge rules use them as bounds and as replacement
    // values.
    if (!ReadChildInt(work, paths::kMinWidth, limits.llMinWidth)) {
        LogError(u"SetCurrent failed because of bad Supported settings(Frame.MinWidth) - %s", bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }
    if (!ReadChildInt(work, paths::kMinLength, limits.llMinLength)) {
        LogError(u"SetCurrent failed because of bad Supported settings(Frame.MinLength) - %s",
                 bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }
    return 0;
}

// With both stores on the frame: one edge as the client gives it (-1 when it gives none), or the
// rule's replacement, which makes the result adjusted; then the edge is written.
LLDError CKRNScannerSettingsBase::MergeFrameEdge(SettingsStore& work, SettingsStore& input,
                                                 const CComBSTR& bstrPath, const WCHAR* pszEdge,
                                                 const FrameEdgeRule& rule, LONGLONG& llValue,
                                                 LLDError& lResult) {
    const std::u16string strEdge(pszEdge);
    // A missing edge takes the same way as a bad one: -1 is refused by the top and left rules,
    // which give 0, and lies below any non-negative minimum for length and width.
    llValue = ChildIntOr(input, pszEdge, -1);
    if (const std::optional<LONGLONG> replacement = rule(llValue)) {
        LogError((u"SetCurrent failed because of bad Frame." + strEdge + u" value - %s").c_str(),
                 bstrPath.m_str);
        lResult = LLD_VALUE_ADJUSTED;
        // llValue refers to the caller's variable, so the rules for later edges work with the
        // replacement and not with the client's number.
        llValue = *replacement;
    }
    // The edge is written even when it was accepted unchanged, since the working store still holds
    // its earlier value.
    if (!WriteChildInt(work, pszEdge, llValue)) {
        LogError((u"SetCurrent failed to set Frame." + strEdge + u" - %s").c_str(), bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }
    return 0;
}

// With both stores on their frames: each child's OverScan mark as the client gives it.
LLDError CKRNScannerSettingsBase::MergeFrameOverScan(SettingsStore& work, SettingsStore& input) {
    static const WCHAR* const kChildren[] = {paths::kTop, paths::kLeft, paths::kWidth, paths::kLength};
    CScopedStorePosition workFrame(work);
    CScopedStorePosition inputFrame(input);
    for (const WCHAR* pszChild : kChildren) {
        // Each pass moves both stores down to a child, and the next name has to be looked up from
        // the frame again.
        workFrame.Restore();
        inputFrame.Restore();
        CComBSTR bstrOverScan;
        // A missing or unknown mark leaves the working one as it was, without an error or an
        // adjusted result.
        if (!input.SelectNode(pszChild) || !input.GetAttribute(paths::kOverScanAttribute, bstrOverScan) ||
            !IsOverScanValue(bstrOverScan)) {
            continue;
        }
        if (!work.SelectNode(pszChild)) {
            continue;
        }
        // The empty case is decided on the view, so m_str is passed on only when it holds text.
        work.SetAttribute(paths::kOverScanAttribute,
                          BstrView(bstrOverScan).empty() ? paths::kOverScanOff : bstrOverScan.m_str);
    }
    return LLD_SUCCESS;
}
