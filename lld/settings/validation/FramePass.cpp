// The Frame pass of SetCurrent: the scan area is kept inside the document source's limits, in
// thousandths of an inch, computed in 64 bits so that no client value can overflow.
#include <string>

#include "lld/device/sense/LLDError.h"
#include "lld/settings/model/ScannerSettingsBase.h"
#include "lld/settings/model/ScopedStorePosition.h"
#include "lld/settings/model/SettingsText.h"
#include "platform/text/format.h"
#include "support/xmlstore/XmlStoreInteger.h"

namespace {

// The integer text of the named child of the current node; false when there is none.
bool ReadChildInt(SettingsStore& store, const WCHAR* pszName, LONGLONG& llValue) {
    CComBSTR bstrText;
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
    const std::u16string strText = platform::FormatWide(u"%lld", static_cast<long long>(llValue));
    return store.SetTextAt(pszName, strText.c_str());
}

struct FrameLimits {
    LONGLONG llWidth;
    LONGLONG llMaxLength;
    LONGLONG llMinWidth;
    LONGLONG llMinLength;
};

// An over-scan value the working frame takes; an empty one is written as "Off".
bool IsOverScanValue(const CComBSTR& bstrValue) {
    const std::u16string_view value = BstrView(bstrValue);
    return value.empty() || value == u"Off" || value == u"On" || value == u"Auto";
}

} // namespace

LLDError CKRNScannerSettingsBase::MergeFrame(SettingsStore& work, SettingsStore& input,
                                             const CComBSTR& bstrPath, LLDError& lResult) {
    CScopedStorePosition workFrame(work);
    CScopedStorePosition inputFrame(input);

    const LONGLONG llResolution = work.GetIntAt(u"../Resolutions/Enum/Value[@IsCurrent=\"true\"]", 0);

    // The limits of the document source that holds the frame.
    std::u16string strLimits(BstrView(bstrPath));
    const std::size_t uCut = strLimits.find(u"ImageSources");
    if (uCut != std::u16string::npos) {
        strLimits.resize(uCut);
    }
    strLimits += u"Limits";
    work.GoRoot();
    if (!work.SelectNode(strLimits.c_str())) {
        LogError(u"SetCurrent failed because of bad Supported settings XML - %s", bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }

    FrameLimits limits{};
    if (!ReadChildInt(work, u"Width", limits.llWidth)) {
        LogError(u"SetCurrent failed because of bad Supported settings(Frame.Width) - %s", bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }
    LONGLONG llLines = 0;
    LONGLONG llLongLength = 0;
    const bool bHasLines = ReadChildInt(work, u"LongLengthLines", llLines);
    const bool bHasLongLength = ReadChildInt(work, u"LongLength", llLongLength);
    if (bHasLines && llResolution != 0) {
        limits.llMaxLength = llLines * 1000 / llResolution;
        if (bHasLongLength && llLongLength < limits.llMaxLength) {
            limits.llMaxLength = llLongLength;
        }
    } else if (bHasLongLength) {
        limits.llMaxLength = llLongLength;
    } else if (bHasLines) {
        limits.llMaxLength = llLines;
    } else if (!ReadChildInt(work, u"Length", limits.llMaxLength)) {
        LogError(u"SetCurrent failed because of bad Supported settings(Frame.Length) - %s", bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }
    if (!ReadChildInt(work, u"MinWidth", limits.llMinWidth)) {
        LogError(u"SetCurrent failed because of bad Supported settings(Frame.MinWidth) - %s", bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }
    if (!ReadChildInt(work, u"MinLength", limits.llMinLength)) {
        LogError(u"SetCurrent failed because of bad Supported settings(Frame.MinLength) - %s",
                 bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }

    work.GoRoot();
    if (!work.SelectNode(bstrPath)) {
        LogError(u"SetCurrent failed because of bad Supported settings - %s", bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }

    LONGLONG llTop = ChildIntOr(input, u"Top", -1);
    if (llTop < 0 || llTop > limits.llMaxLength - limits.llMinLength) {
        LogError(u"SetCurrent failed because of bad Frame.Top value - %s", bstrPath.m_str);
        lResult = LLD_VALUE_ADJUSTED;
        llTop = 0;
    }
    if (!WriteChildInt(work, u"Top", llTop)) {
        LogError(u"SetCurrent failed to set Frame.Top - %s", bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }

    LONGLONG llLeft = ChildIntOr(input, u"Left", -1);
    if (llLeft < 0 || llLeft > limits.llWidth - limits.llMinWidth) {
        LogError(u"SetCurrent failed because of bad Frame.Left value - %s", bstrPath.m_str);
        lResult = LLD_VALUE_ADJUSTED;
        llLeft = 0;
    }
    if (!WriteChildInt(work, u"Left", llLeft)) {
        LogError(u"SetCurrent failed to set Frame.Left - %s", bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }

    LONGLONG llLength = ChildIntOr(input, u"Length", -1);
    if (llLength < limits.llMinLength || llTop + llLength > limits.llMaxLength) {
        LogError(u"SetCurrent failed because of bad Frame.Length value - %s", bstrPath.m_str);
        lResult = LLD_VALUE_ADJUSTED;
        llLength = llTop + llLength > limits.llMaxLength ? limits.llMaxLength - llTop : limits.llMinLength;
    }
    if (!WriteChildInt(work, u"Length", llLength)) {
        LogError(u"SetCurrent failed to set Frame.Length - %s", bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }

    LONGLONG llWidth = ChildIntOr(input, u"Width", -1);
    if (llWidth < limits.llMinWidth || llLeft + llWidth > limits.llWidth) {
        LogError(u"SetCurrent failed because of bad Frame.Width value - %s", bstrPath.m_str);
        lResult = LLD_VALUE_ADJUSTED;
        llWidth = llLeft + llWidth > limits.llWidth ? limits.llWidth - llLeft : limits.llMinWidth;
    }
    if (!WriteChildInt(work, u"Width", llWidth)) {
        LogError(u"SetCurrent failed to set Frame.Width - %s", bstrPath.m_str);
        return LLD_DRIVER_FAILURE;
    }

    return MergeFrameOverScan(work, input);
}

// With both stores on their frames: each child's OverScan mark as the client gives it.
LLDError CKRNScannerSettingsBase::MergeFrameOverScan(SettingsStore& work, SettingsStore& input) {
    static const WCHAR* const kChildren[] = {u"Top", u"Left", u"Width", u"Length"};
    CScopedStorePosition workFrame(work);
    CScopedStorePosition inputFrame(input);
    for (const WCHAR* pszChild : kChildren) {
        workFrame.Restore();
        inputFrame.Restore();
        CComBSTR bstrOverScan;
        if (!input.SelectNode(pszChild) || !input.GetAttribute(u"OverScan", bstrOverScan) ||
            !IsOverScanValue(bstrOverScan)) {
            continue;
        }
        if (!work.SelectNode(pszChild)) {
            continue;
        }
        work.SetAttribute(u"OverScan", BstrView(bstrOverScan).empty() ? u"Off" : bstrOverScan.m_str);
    }
    return LLD_SUCCESS;
}
