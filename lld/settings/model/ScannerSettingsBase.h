// CKRNScannerSettingsBase: the model-independent settings engine. It owns the supported-settings
// document in an XML store, loads it from the built-in resource, hides document sources by the
// registry switches, lets its derived class merge device data and convert the settings into
// device parameters, derives the current-settings text by pruning, and validates and merges a
// client's settings (SetCurrent).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "interfaces/SupportedSettingsResources.h"
#include "lld/device/sense/LLDError.h"
#include "lld/settings/model/ResetCache.h"
#include "lld/settings/model/SettingsDocumentStore.h"
#include "lld/settings/nvdata/DeviceRecords.h"
#include "platform/atl/ccombstr.h"
#include "platform/oleaut32/bstr.h"
#include "platform/winapi/types.h"
#include "support/log/LogClient.h"
#include "support/xmlstore/MSXML6StoreBSTR.h"
#include "support/xmlstore/XmlStoreTmpl.h"

// The text interface of the stores the engine works on.
using SettingsStore = XmlStoreTmpl<CComBSTR, WCHAR>;

// Resource ids of the built-in supported-settings documents.
constexpr UINT IDR_XML_SUPPORTED_SETTINGS = krn_interfaces::kStandardSettingsResource;
constexpr UINT IDR_XML_SUPPORTED_SETTINGS_SRGB = krn_interfaces::kSrgbSettingsResource;

// The longest client settings text SetCurrent parses, in characters (1 MB of UTF-16). The built-in
// documents are about 15 KB; the parser's cost grows faster than the text for some shapes.
constexpr UINT kMaxClientSettingsLength = 512 * 1024;

class CKRNScannerSettingsBase : public CLogClient {
public:
    CKRNScannerSettingsBase();

    CKRNScannerSettingsBase(const CKRNScannerSettingsBase&) = delete;
    CKRNScannerSettingsBase& operator=(const CKRNScannerSettingsBase&) = delete;

    // The operations a model's engine supplies, in this order after the log mixin's.
    virtual bool IsReady() = 0;
    virtual bool ConvertXmlToSettings(BSTR strSettings) = 0;
    virtual void SetPowerSavingTime(int iMinutes) = 0;
    virtual void SetPowerOffTime(int iMinutes) = 0;
    virtual bool ApplyNvData() = 0;
    virtual bool UsesWideGammaTables();

    // Reloads the chosen built-in document and derives everything from it.
    bool Reset();
    // A copy of the supported-settings document for the caller to free; null when not ready.
    BSTR GetSupported();
    // A copy of the current-settings text for the caller to free; null before the first success.
    BSTR GetCurrent();
    bool UpdateCurrent();
    // Validates and merges a client's settings: 0, 0x800C when values were replaced, or the failure.
    LLDError SetCurrent(BSTR strSettings);

    // The text checks of tone tables (into 512 bytes) and colour matrices (into nine values).
    bool ParseGamma(const WCHAR* pszText, BYTE* pbyData);
    bool ParseMatrix(const WCHAR* pszText, WORD* pMatrix);

    std::u16string GetSelectedSettingsString();
    // The three tone tables of a side for an image composition and their size in bytes (GammaTables.cpp).
    void GetGammaTable(BYTE** ppbyRed, BYTE** ppbyGreen, BYTE** ppbyBlue, WORD* pwSize, bool bFrontSide,
                       BYTE byImgComposition);

    // The absolute path of the store's current node, each element with an ID qualified by it; null
    // when an identifier holds both quote characters and so cannot be written as an XPath literal.
    BSTR GetNodeXPath(SettingsStore* pStore);
    bool RemoveNonCurrentItems(SettingsStore* pStore, bool* pbAllRemoved = nullptr);
    bool RemoveModuleItems(SettingsStore* pStore);
    // Bits 14 and 15 of the model's DisableButtons registry value.
    DWORD GetDisableButtons();

    // Which built-in document Reset loads (110 or 111); the driver core chooses it.
    void SetSupportedSettingsResource(UINT uResourceId) { m_uSupportedSettingsResource = uResourceId; }
    UINT GetSupportedSettingsResource() const { return m_uSupportedSettingsResource; }

    // Lets a reset copy the result of an earlier one of the process with the same inputs
    // (ResetCache.h) instead of deriving it again. Only for an engine whose ApplyNvData reads what
    // its NvDataInputs names: the driver core's own engine turns it on; an engine with hooks of
    // its own leaves it off.
    void ServeResetsFromCache(bool bServe) { m_bServeResetsFromCache = bServe; }

protected:
    // Not virtual: the owner destroys the engine as a member, never through a base pointer.
    ~CKRNScannerSettingsBase();

    // Reset after the resource has been read: from loading its text on.
    bool ResetFromDocument(const CComBSTR& bstrResource);
    // The error line under the engine's feature, with one path or text.
    void LogError(const WCHAR* pszFormat, const WCHAR* pszText = nullptr);

    // What ApplyNvData reads besides the document, written out as one text that differs whenever
    // an input does; null, the default, when the engine cannot say: its resets are never served
    // from the cache.
    virtual std::optional<std::u16string> NvDataInputs();
    // What ApplyNvData leaves in the engine beyond the document, as a text, and that text put back
    // when a reset is served from the cache.
    virtual std::u16string NvDataOutputs();
    virtual void RestoreNvDataOutputs(const std::u16string& strOutputs);

public:
    std::u16string m_strProductName;
    std::u16string m_strVendorName;
    // Names the model's registry key and program folder.
    std::u16string m_strModel;
    DWORD m_dwUsbProductId = 0;
    DWORD m_dwUsbVendorId = 0;
    // Model integers; the fourth is the margin added on each side of an over-scanned width.
    int m_aiModelValues[6] = {0, 0, 14000, 500, 400, 200};

    GammaTableBlock m_FrontGamma1{};
    GammaTableBlock m_BackGamma1{};
    GammaTableBlock m_FrontGamma2{};
    GammaTableBlock m_BackGamma2{};

    std::u16string m_strDocumentSource1;
    std::u16string m_strDocumentSource2;

    std::u16string m_strDriverVersion = u"X, X, X, X";
    std::u16string m_strDataSourceVersion = u"X, X, X, X";

    // The supported-settings document: the single source of truth for the settings in force.
    CSettingsDocumentStore m_Store;
    CComBSTR m_bstrCurrent;
    // Counts the changes of m_bstrCurrent, so that what is derived from it can tell it is stale
    // without comparing the text.
    ULONG m_ulCurrentChanges = 0;
    BYTE m_byAlternateSet = 0;

private:
    // Reset step 3: the registry switches (GetDisableButtons) that hide a document source.
    void HideDisabledDocumentSources(DWORD dwDisable);
    // The inputs a reset of this document has, when it may be served from the cache: turned on,
    // named by the engine, and not traced (a served reset runs no ApplyNvData to trace).
    std::optional<ResetInputs> CacheableResetInputs(const CComBSTR& bstrDocument, DWORD dwDisable);
    // The reset served from the cache; false when it holds nothing for these inputs.
    bool ResetFromCache(const ResetInputs& inputs);
    bool HasTypedDocumentSources();
    bool PruneContainer(SettingsStore* pStore, bool* pbContainerRemoved);

    // SetCurrent's passes. Each returns 0 to go on or a hard failure; adjustments go to lResult.
    template <class Pass>
    LLDError ForEachInputMatch(SettingsStore& work, SettingsStore& input, const WCHAR* pszQuery,
                               bool bLogSkip, Pass pass);
    LLDError MergeEnum(SettingsStore& work, SettingsStore& input, LLDError& lResult);
    LLDError MergeList(SettingsStore& work, SettingsStore& input);
    LLDError MergeRange(SettingsStore& work, SettingsStore& input, const CComBSTR& bstrPath,
                        LLDError& lResult);
    LLDError MergeFrame(SettingsStore& work, SettingsStore& input, const CComBSTR& bstrPath,
                        LLDError& lResult);
    // The Frame pass's parts: the limits of the frame's document source (thousandths of an inch),
    // and one edge checked by its rule, which gives the replacement of a value out of bounds.
    struct FrameLimits {
        LONGLONG llWidth;
        LONGLONG llMaxLength;
        LONGLONG llMinWidth;
        LONGLONG llMinLength;
    };
    using FrameEdgeRule = std::function<std::optional<LONGLONG>(LONGLONG)>;
    LLDError ReadFrameLimits(SettingsStore& work, const CComBSTR& bstrPath, FrameLimits& limits);
    LLDError MergeFrameEdge(SettingsStore& work, SettingsStore& input, const CComBSTR& bstrPath,
                            const WCHAR* pszEdge, const FrameEdgeRule& rule, LONGLONG& llValue,
                            LLDError& lResult);
    LLDError MergeFrameOverScan(SettingsStore& work, SettingsStore& input);
    LLDError MergeGamma(SettingsStore& work, SettingsStore& input);
    LLDError MergeMatrix(SettingsStore& work, SettingsStore& input);
    LLDError MergePrinterEscString(SettingsStore& work, SettingsStore& input);
    LLDError MergeStreamRequestOption(SettingsStore& work, SettingsStore& input);
    // The time-outs to pass on once the merge has been committed.
    LLDError ReadTimeouts(SettingsStore& work, int& iSleepMinutes, bool& bHasOffTime, int& iOffMinutes);
    void ForceTrayEjectDirection(SettingsStore& work, SettingsStore& input, LLDError& lResult);
    // UpdateCurrent right after the store was loaded from text: its document is then what its text
    // parses to, so the pruned copy is copied from it rather than parsed again.
    bool UpdateCurrentAfterLoad();
    // The current settings from a working copy of the supported document, which it prunes.
    bool DeriveCurrent(CSettingsDocumentStore& work);
    // The derived current-settings text converted into the device records and put in force.
    bool AdoptCurrent(const CComBSTR& bstrCurrent);
    // Puts the merged document in the engine's store and derives the current settings from it;
    // a failure leaves the store with its previous document.
    LLDError CommitMerged(SettingsStore& work);

    UINT m_uSupportedSettingsResource = IDR_XML_SUPPORTED_SETTINGS;
    bool m_bServeResetsFromCache = false;
    // Counts the error lines of LogError, so that a reset that logged one, which a served copy
    // would not repeat, is not kept.
    ULONG m_ulErrorsLogged = 0;
};
